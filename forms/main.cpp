// KAKERU: the window, the game and the sounds, wired together.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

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
    desktopSession.DisplayReached();
    kakeru::SetUpApplication();

    int status = 0;
    {
        kakeru::ChimeBinding chime;
        kakeru::Program program(chime);
        program.Show();
        status = QApplication::exec();
    }
    // Qt 6.4's Wayland plugin can hang for ever as it takes its connection
    // down: when the event loop's last pass has just prepared a read for the
    // plugin's event thread, that thread may be told to stop before it polls,
    // and it then leaves without cancelling the read; the thread of the frame
    // queue waits for that read, and the display waits for that thread. The
    // windows and the sound are gone by now, the compositor frees the rest
    // when the connection closes, and nothing is left to save: on Wayland the
    // program ends here.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
