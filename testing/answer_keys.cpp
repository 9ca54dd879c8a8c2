/*
 * Splits an answer into two decimal digits and presses them in the game as character codes, tens
 * first.
 */
#include "answer_keys.h"

#include "game.h"

namespace kakeru::testing {

namespace {

constexpr std::int32_t kDecimal = 10;
constexpr std::int32_t kTwoDigitAnswers = kDecimal * kDecimal; // 00 … 99

} // namespace

std::uint16_t DigitKey(std::int32_t digit)
{
    return static_cast<std::uint16_t>('0' + digit);
}

std::array<std::uint16_t, 2> AnswerKeys(std::int32_t answer)
{
    // For 42, 42 / 10 % 10 gives 4 and 42 % 10 gives 2.
    return {DigitKey(answer / kDecimal % kDecimal), DigitKey(answer % kDecimal)};
}

std::string AnswerDigits(std::int32_t answer)
{
    const std::array<std::uint16_t, 2> keys = AnswerKeys(answer);
    return {static_cast<char>(keys[0]), static_cast<char>(keys[1])};
}

std::int32_t WrongAnswerTo(std::int32_t product)
{
    // The remainder keeps the result within two digits: 81 gives 82, and 99 wraps to 0.
    return (product + 1) % kTwoDigitAnswers;
}

void TypeAnswer(Game& game, std::int32_t answer)
{
    for (std::uint16_t key : AnswerKeys(answer))
        game.Form1_KeyDown(key);
}

} // namespace kakeru::testing
