#pragma once
// A second copy of the game rules, fed the same keys and ticks as the
// program under test, so that the player can answer right: the questions
// come from an unseeded generator and are the same in every run.

#include <cstdint>
#include "game.h"
#include "null_screen.h"

namespace kakeru::bench {

class QuestionMirror {
public:
    QuestionMirror();

    void Press(std::uint16_t keyCode) { game_.Form1_KeyDown(keyCode); }
    void Tick() { game_.Timer1_Timer(); }
    std::int32_t Product() const { return game_.Variables().Product; }
    std::int32_t Phase() const { return game_.Variables().Phase; }

private:
    testing::NullScreen screen_;
    testing::SilentSound sound_;
    Game game_;
};

inline QuestionMirror::QuestionMirror() : game_(screen_, sound_) { game_.Form1_Load(); }

} // namespace kakeru::bench
