/*
 * Wires Form1's signals to the game's handlers.
 */
#include "form1_events.h"

#include "Form1.h"
#include "game.h"

namespace kakeru {

void ConnectGame(Form1& form, Game& game)
{
    // The form is the context object, so the connections end with it; the game is captured by
    // reference and must outlive the form's last signal.
    QObject::connect(&form, &Form1::Load, &form, [&game] { game.Form1_Load(); });
    QObject::connect(&form, &Form1::KeyDown, &form,
                     [&game](std::uint16_t keyCode) { game.Form1_KeyDown(keyCode); });
    QObject::connect(&form, &Form1::Timer1_Timer, &form, [&game] { game.Timer1_Timer(); });
    QObject::connect(&form, &Form1::LevelClick, &form,
                     [&game](LevelItem item) { game.LevelClick(item); });
}

} // namespace kakeru
