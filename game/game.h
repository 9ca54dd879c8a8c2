#pragma once
// The quiz itself: game variables, start-up, keys, questions and answers,
// the clock, the end of a game and the levels. It sees the screen only
// through Form1Elements and sound only through SoundPort. What it shows is
// also said, in words, for a player who cannot see it (Announce): the title's
// key, each question as it appears, the time left at a few moments, and the
// result. Right and wrong are heard already, as the two sounds.

#include <cstdint>
#include <iterator>

#include "form1_elements.h"
#include "key_codes.h"
#include "random_source.h"
#include "sound_port.h"

namespace kakeru {

inline constexpr std::int32_t kGameTicks = 30;
inline constexpr std::int32_t kTickMilliseconds = 1000;
/* An answer is typed in decimal, tens first. */
inline constexpr std::int32_t kAnswerBase = 10;
/* Ticks a question may wait, by level: LEVEL1, LEVEL2, LEVEL3. */
inline constexpr std::int32_t kQuestionLimits[] = {5, 4, 3};
static_assert(std::size(kQuestionLimits) == std::size(kAllLevelItems));
/* The time left is said at these seconds only: every second would talk over
   every question. */
inline constexpr std::int32_t kSecondsLeftSaid[] = {10, 5};

/* The screen the game is on, and so what its events do. A 32-bit integer like
   the other game variables. */
enum GamePhase : std::int32_t { kTitlePhase = 0, kPlayingPhase = 1, kResultPhase = 2 };

/* The window-level variables of Form1; all start at 0. */
struct GameVariables {
    GamePhase Phase = kTitlePhase;
    std::int32_t FactorA = 0;
    std::int32_t FactorB = 0;
    std::int32_t Product = 0;
    std::int32_t FirstKey = 0;  // game key code of the first digit, 0 = none typed yet
    std::int32_t SecondKey = 0;
    std::int32_t Answer = 0;
    std::int32_t CorrectCount = 0;
    std::int32_t QuestionTicks = 0;
    std::int32_t QuestionLimit = 0;
    std::int32_t GameSeconds = 0;
};

class Game {
public:
    Game(Form1Elements& form, SoundPort& sound);

    /* Events of Form1 and its elements. Input the game does not expect is ignored. */
    void Form1_Load();
    void Form1_KeyDown(std::uint16_t keyCode);
    void Timer1_Timer();
    void LevelClick(LevelItem item); // accepted in every phase

    const GameVariables& Variables() const { return vars_; }

private:
    void P_InitGame();
    void P_NextQues();
    void P_EndGame();
    void StartGame();
    void EnterDigit(std::int32_t keyCode);
    void TimeOutQuestion();
    void ShowScreen(GamePhase phase);
    void SayQuestion();

    Form1Elements& form_;
    SoundPort& sound_;
    RandomSource random_;
    GameVariables vars_;
};

} // namespace kakeru
