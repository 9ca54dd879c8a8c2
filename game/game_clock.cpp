// The clock tick, and the end of a game with its rating.

#include <algorithm>
#include <iterator>
#include <string>

#include "game.h"
#include "number_text.h"

namespace kakeru {

namespace {

struct RatingBand {
    std::int32_t fromCount; // lowest CorrectCount of the band
    const char* text;
};

constexpr RatingBand kRatings[] = {
    {0, "ぜんぜんだめだねぇ～"},
    {3, "まだまだ修行が足りぬ"},
    {6, "まぁまぁ、だね"},
    {9, "なかなかの腕前！？"},
    {12, "す、すばらしい！！"},
};

const char* RatingFor(std::int32_t correctCount)
{
    const char* text = kRatings[0].text;
    for (const RatingBand& band : kRatings)
        if (correctCount >= band.fromCount)
            text = band.text;
    return text;
}

bool IsSaidAloud(std::int32_t secondsLeft)
{
    return std::find(std::begin(kSecondsLeftSaid), std::end(kSecondsLeftSaid), secondsLeft) !=
           std::end(kSecondsLeftSaid);
}

} // namespace

void Game::Timer1_Timer()
{
    if (vars_.Phase != kPlayingPhase)
        return; // the clock runs only during a game; a late tick means nothing

    vars_.GameSeconds += 1;
    const std::int32_t secondsLeft = kGameTicks - vars_.GameSeconds;
    form_.SetCaption(Label::Label3, "残り" + NumberText(secondsLeft) + "秒");
    if (IsSaidAloud(secondsLeft))
        form_.Announce("残り " + std::to_string(secondsLeft) + "秒");
    if (vars_.GameSeconds == kGameTicks)
        P_EndGame();

    // This runs on the last tick too: a time-out there is heard with the result,
    // and the question it draws is the first of the next game.
    vars_.QuestionTicks += 1;
    if (vars_.QuestionTicks == vars_.QuestionLimit) // equality only: a count past a shortened limit never times out
        TimeOutQuestion();
}

void Game::TimeOutQuestion()
{
    vars_.QuestionTicks = 0;
    sound_.P_PlayWave(kWrongSound);
    vars_.FirstKey = 0; // a typed first digit is discarded
    vars_.SecondKey = 0;
    P_NextQues();
}

void Game::P_EndGame()
{
    vars_.Phase = kResultPhase;
    form_.SetTimer1Interval(0);
    ShowScreen(kResultPhase);
    form_.SetCaption(Label::Label5, "正解数＝" + NumberText(vars_.CorrectCount));
    form_.SetCaption(Label::Label6, RatingFor(vars_.CorrectCount));
    form_.Announce("正解数 " + std::to_string(vars_.CorrectCount) + "。 " + RatingFor(vars_.CorrectCount));
}

} // namespace kakeru
