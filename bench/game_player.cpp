/*
 * Plays by the clock, without reading the window: each key sent to it also goes to mirror_, whose
 * product supplies the next answer. The mirror therefore has to receive the same keys and ticks as
 * the real game. A game starts from the title screen and ends on the result screen, so BackToTitle
 * belongs between two games.
 */
#include "game_player.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "answer_keys.h"

namespace kakeru::bench {

namespace {

using namespace std::chrono_literals;

constexpr auto kBetweenKeys = 100ms;
/* Typing stops well before the 30th tick, so that no answer races the end. */
constexpr auto kLastAnswerBefore = 29s;
constexpr auto kResultShownAfter = 30500ms;
constexpr auto kGameTick = std::chrono::milliseconds(kTickMilliseconds);
constexpr int kAnswersPerWrongOne = 3;

std::string KeySymbolName(std::uint16_t gameKeyCode)
{
    if (gameKeyCode == kSpaceKey)
        return "space";
    return std::string(1, static_cast<char>(gameKeyCode)); // "0" … "9"
}

} // namespace

GamePlayer::GamePlayer(X11Watch& watch, Window window) : watch_(watch), window_(window)
{
    watch_.Focus(window_);
}

void GamePlayer::Press(std::uint16_t gameKeyCode)
{
    watch_.PressKey(watch_.KeyCodeOf(KeySymbolName(gameKeyCode).c_str()));
    mirror_.press(gameKeyCode);
    std::this_thread::sleep_for(kBetweenKeys);
}

void GamePlayer::AnswerCurrentQuestion(bool right)
{
    const std::int32_t answer = right ? mirror_.product() : testing::WrongAnswerTo(mirror_.product());
    for (std::uint16_t key : testing::AnswerKeys(answer))
        Press(key);
}

void GamePlayer::PlayOneGame()
{
    const Clock::time_point space = Clock::now();
    Press(kSpaceKey);
    int ticks = 0;
    // Hands the mirror the ticks now due, up to a cap. At 2.5 s with one tick given, it gives the
    // second and leaves the third until 3 s.
    auto catchUpTicks = [&](int upTo) {
        for (; ticks < upTo && Clock::now() - space >= (ticks + 1) * kGameTick; ++ticks)
            mirror_.tick();
    };
    while (Clock::now() - space < kLastAnswerBefore) {
        // The last tick is held back here, so the mirror cannot end its game while answers are
        // being typed.
        catchUpTicks(kGameTicks - 1);
        // The count runs on across games: answers 1 and 2 are right, 3 is wrong.
        AnswerCurrentQuestion(++answersGiven_ % kAnswersPerWrongOne != 0);
    }
    std::this_thread::sleep_until(space + kResultShownAfter);
    catchUpTicks(kGameTicks);
    if (mirror_.phase() != kResultPhase)
        throw std::logic_error("the game did not reach its result screen");
}

void GamePlayer::BackToTitle() { Press(kSpaceKey); }

} // namespace kakeru::bench
