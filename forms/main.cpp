// KAKERU: the window, the game and the sounds, wired together.

#include <QApplication>

#include "chime_binding.h"
#include "compositor_frames.h"
#include "desktop_session.h"
#include "program.h"
#include "toolkit_arguments.h"

/* SIGINT and SIGTERM keep their default action and end the program at once,
   reported as ended by that signal: it holds nothing to save. libchime keeps
   SDL from taking them over. */
int main(int /*argc: the program takes no command line*/, char* argv[])
{
    if (!kakeru::DesktopSessionNamed())
        return kakeru::ReportNoDesktopSession();
    kakeru::LeaveWindowFramesToTheCompositor();
    kakeru::ToolkitArguments toolkitArguments(argv[0]);
    kakeru::DesktopSessionGuard desktopSession;
    QApplication application(toolkitArguments.argc, toolkitArguments.argv);
    desktopSession.Reached();
    kakeru::SetUpApplication();

    kakeru::ChimeBinding chime;
    kakeru::Program program(chime);
    program.Show();
    return QApplication::exec();
}
