// KAKERU: the window, the game and the sounds, wired together.

#include <QApplication>

#include "Form1.h"
#include "chime_binding.h"
#include "desktop_session.h"
#include "fonts.h"
#include "form1_events.h"
#include "form1_widgets.h"
#include "game.h"
#include "icon.h"
#include "toolkit_arguments.h"

/* SIGINT and SIGTERM keep their default action and end the program at once,
   reported as ended by that signal: it holds nothing to save. libchime keeps
   SDL from taking them over. */
int main(int /*argc: the program takes no command line*/, char* argv[])
{
    if (!kakeru::DesktopSessionNamed())
        return kakeru::ReportNoDesktopSession();
    kakeru::ToolkitArguments toolkitArguments(argv[0]);
    kakeru::DesktopSessionGuard desktopSession;
    QApplication application(toolkitArguments.argc, toolkitArguments.argv);
    desktopSession.Reached();
    QApplication::setApplicationName(QStringLiteral("カケルドン"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    // Names the desktop entry of the window to a Wayland compositor.
    QApplication::setDesktopFileName(QStringLiteral(KAKERU_APP_ID));
    QApplication::setWindowIcon(kakeru::ProgramIcon());
    kakeru::InstallFontFallbacks();

    kakeru::Form1 form1;
    kakeru::Form1Widgets elements(form1);
    kakeru::ChimeBinding chime;
    kakeru::Game game(elements, chime);
    kakeru::ConnectGame(form1, game);

    form1.show();
    return QApplication::exec();
}
