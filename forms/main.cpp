// KAKERU: the window, the game and the sounds, wired together.

#include <QApplication>

#include "Form1.h"
#include "chime_binding.h"
#include "fonts.h"
#include "form1_events.h"
#include "form1_widgets.h"
#include "game.h"
#include "icon.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("カケルドン"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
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
