#include "program.h"

#include <QApplication>

#include "fonts.h"
#include "form1_events.h"
#include "icon.h"

namespace kakeru {

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("カケルドン"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    // Names the window's desktop entry to a Wayland compositor (its app id).
    QApplication::setDesktopFileName(QStringLiteral(KAKERU_APP_ID));
    QApplication::setWindowIcon(ProgramWindowIcon());
    InstallFontFallbacks();
}

Program::Program(SoundPort& sound) : elements_(form1_), game_(elements_, sound)
{
    ConnectGame(form1_, game_); // before the first show, so that its Load reaches the game
}

void Program::Show()
{
    // Normal: at its own size and place. On the web a plain show() would
    // spread the window over the whole page.
    form1_.showNormal();
}

} // namespace kakeru
