#pragma once
// KAKERU assembled: Form1, the widgets behind its element operations and the
// game, wired together for a given sound. The program, its window tests, the
// end-to-end probe and the benchmarks all build this one assembly, so a
// connection added here is the one they all run.

#include "Form1.h"
#include "form1_elements_on_widgets.h"
#include "game.h"

namespace kakeru {

/* What the program sets up once, before it builds a window: its name and
   version, its desktop entry, its icon, and the stand-ins for the Japanese
   faces. Needs the QApplication. */
void SetUpApplication();

class Program {
public:
    explicit Program(SoundPort& sound);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /* Shows Form1; the first show is its Load, which starts the game. */
    void Show();

    Form1& form1() { return form1_; }
    Form1ElementsOnWidgets& elements() { return elements_; }
    Game& game() { return game_; }
    const Game& game() const { return game_; }

private:
    Form1 form1_;
    Form1ElementsOnWidgets elements_;
    Game game_;
};

} // namespace kakeru
