#pragma once
// The game played on paper: a second copy of the rules, fed the same keys
// and ticks as the program under test, to know what it asks and shows next.
// The questions come from an unseeded generator and are the same in every
// run. Played where nobody watches by default (no toolkit needed); played on
// KAKERU's own windows, never shown, as GameOnPaper<ProgramWith<SilentSound>>
// (program_with_sound.h, with a QApplication), to render what the player sees.

#include <cstdint>
#include <string_view>

#include "answer_keys.h"
#include "game.h"
#include "null_screen.h"

namespace kakeru::testing {

/* A game that nobody watches or hears. */
struct Unwatched {
    NullScreen screen;
    SilentSound sound;
    Game game{screen, sound};
};

template <class Assembly = Unwatched>
struct GameOnPaper : Assembly {
    GameOnPaper() { this->game.Form1_Load(); }

    void press(std::uint16_t keyCode) { this->game.Form1_KeyDown(keyCode); }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            this->game.Timer1_Timer();
    }
    std::int32_t product() const { return this->game.Variables().Product; }
    std::int32_t phase() const { return this->game.Variables().Phase; }

    void type(std::int32_t answer) { TypeAnswer(this->game, answer); }
    /* Top-row digits, as text: "56". */
    void typeDigits(std::string_view digits)
    {
        for (const char digit : digits)
            press(DigitKey(digit - '0'));
    }

    /* Starts a game and answers its first `count` questions right at once. */
    void startAnsweringRight(int count)
    {
        press(kSpaceKey);
        for (int i = 0; i < count; ++i)
            type(product());
    }

    /* Plays a game answering the first `correct` questions right at once. */
    void playToResult(int correct)
    {
        startAnsweringRight(correct);
        tick(kGameTicks);
    }
};

} // namespace kakeru::testing
