#pragma once
// Typing an answer as a player does: two top-row digits, tens first. The
// digits are worked out here in plain decimal, not with the game's own
// constants, so that a game reading its keys wrongly fails the tests.

#include <array>
#include <cstdint>
#include <string>

namespace kakeru {
class Game;
}

namespace kakeru::testing {

/* The key code of one top-row digit, 0 to 9: its character code. */
std::uint16_t DigitKey(std::int32_t digit);

/* The key codes of the two digits of an answer from 0 to 99, tens first
   ("07" for 7). */
std::array<std::uint16_t, 2> AnswerKeys(std::int32_t answer);

/* The same two digits as text, e.g. "07". */
std::string AnswerDigits(std::int32_t answer);

/* An answer that two digits can type and that is not `product`. */
std::int32_t WrongAnswerTo(std::int32_t product);

/* Presses both keys of `answer` into the game. */
void TypeAnswer(Game& game, std::int32_t answer);

} // namespace kakeru::testing
