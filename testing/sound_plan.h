#pragma once
// The whole game that the tests through a real sound server play, as a
// player would: each answer at its time, right or wrong, and the sounds
// that the sink must then hear, in order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kakeru::testing {

struct TimedAnswer {
    int atMs;           // after the Space that starts the game
    std::string digits; // the two keys
};

struct SoundPlan {
    std::vector<TimedAnswer> answers;
    std::string sounds; // "1" a right-answer sound, "2" a wrong-answer one
    int right = 0;      // the result screen's count
};

/* Some answers come while the sound before still plays, 0.3 s after it,
   and cut it off; the others a second or more apart, so that each sound
   before is heard to its end. A 7 s quiet holds one time-out, at the fifth
   tick after the answer before, and closes the device. The last answer
   comes less than four ticks before the end of the game, so no time-out
   follows it. `productOf(i)` is the answer to the i-th question. */
SoundPlan WholeGameOfSounds(const std::function<std::int32_t(int)>& productOf);

} // namespace kakeru::testing
