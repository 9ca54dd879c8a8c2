#pragma once
// KAKERU's own assembly (Program: Form1, its widgets and the game) with a
// sound of the caller's choosing: a stand-in that writes the sounds down or
// drops them, or the real library's binding. The window tests, the
// end-to-end probe and the benchmarks build their program with this, so
// that the sound is always built first and outlives the game that plays it.
// Needs a QApplication; link kakeru_testing_program.

#include <utility>

#include "program.h"

namespace kakeru::testing {

template <class Sound>
struct ProgramWith {
    /* `soundArguments` go to the sound's constructor. The window is not shown. */
    template <class... SoundArguments>
    explicit ProgramWith(SoundArguments&&... soundArguments)
        : sound(std::forward<SoundArguments>(soundArguments)...)
    {
    }
    ProgramWith(const ProgramWith&) = delete;
    ProgramWith& operator=(const ProgramWith&) = delete;

    Sound sound;
    Program program{sound};
    Game& game = program.game();
};

} // namespace kakeru::testing
