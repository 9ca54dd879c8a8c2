// Start-up, keys, questions and answers, and the levels.

#include "game.h"

#include <iterator>
#include <string>

#include "number_text.h"

namespace kakeru {

namespace {

constexpr std::int32_t kLargestFactor = 9;
/* Said on the title screen: the key that starts a game. */
constexpr const char* kTitleWords = "スペースキーで スタート";
/* The question " 8 * 2" is said "8 かける 2": speech reads "*" as a star. */
constexpr const char* kTimesWord = " かける ";

} // namespace

Game::Game(Form1Elements& form, SoundPort& sound) : form_(form), sound_(sound) {}

void Game::Form1_Load()
{
    LevelClick(LevelItem::LEVEL1); // checks LEVEL1 only, and its question limit
    form_.SetTimer1Interval(0);
    P_InitGame();
    P_NextQues(); // drawn now, while its label is still hidden
}

void Game::Form1_KeyDown(std::uint16_t keyCode)
{
    switch (vars_.Phase) {
    case kTitlePhase:
        if (keyCode == kSpaceKey)
            StartGame();
        break;
    case kPlayingPhase:
        if (IsDigitGameKey(keyCode))
            EnterDigit(keyCode);
        break;
    case kResultPhase:
        if (keyCode == kSpaceKey)
            P_InitGame();
        break;
    }
}

void Game::LevelClick(LevelItem item)
{
    const std::size_t level = IndexOf(item);
    if (level >= std::size(kQuestionLimits))
        return; // no item of the menu: nothing was clicked
    for (LevelItem each : kAllLevelItems)
        form_.SetChecked(each, each == item);
    vars_.QuestionLimit = kQuestionLimits[level];
}

void Game::P_InitGame()
{
    vars_.Answer = 0;
    vars_.FirstKey = 0;
    vars_.SecondKey = 0;
    vars_.GameSeconds = 0;
    vars_.QuestionTicks = 0;
    vars_.Phase = kTitlePhase;
    vars_.CorrectCount = 0;
    ShowScreen(kTitlePhase);
    form_.Announce(kTitleWords);
}

void Game::StartGame()
{
    form_.SetTimer1Interval(kTickMilliseconds);
    vars_.Phase = kPlayingPhase;
    ShowScreen(kPlayingPhase);
    SayQuestion();
}

/* Shows the labels of one screen and hides the others, Label1 to Label6 in turn. */
void Game::ShowScreen(GamePhase phase)
{
    auto shownOn = [phase](Label label) {
        switch (label) {
        case Label::Label1:
        case Label::Label2:
        case Label::Label3:
            return phase == kPlayingPhase;
        case Label::Label4:
            return phase == kTitlePhase;
        case Label::Label5:
        case Label::Label6:
            return phase == kResultPhase;
        }
        return false;
    };
    for (Label label : kAllLabels)
        form_.SetVisible(label, shownOn(label));
}

void Game::P_NextQues()
{
    auto drawFactor = [this] {
        return static_cast<std::int32_t>(kLargestFactor * random_.Next() + 1);
    };
    vars_.FactorA = drawFactor();
    vars_.FactorB = drawFactor();
    vars_.Product = vars_.FactorA * vars_.FactorB;
    form_.SetCaption(Label::Label1, NumberText(vars_.FactorA) + " *" + NumberText(vars_.FactorB));
    if (vars_.Phase == kPlayingPhase) // a question drawn for a later game is said when that game starts
        SayQuestion();
}

void Game::SayQuestion()
{
    form_.Announce(std::to_string(vars_.FactorA) + kTimesWord + std::to_string(vars_.FactorB));
}

/* An answer is two digit keys, tens first. The label shows the last complete
   answer after either key, so the first digit itself is never shown. */
void Game::EnterDigit(std::int32_t keyCode)
{
    if (vars_.FirstKey == 0) {
        vars_.FirstKey = keyCode;
    } else {
        vars_.SecondKey = keyCode;
        vars_.Answer = (vars_.FirstKey - kDigit0Key) * kAnswerBase + (vars_.SecondKey - kDigit0Key);
        if (vars_.Answer == vars_.Product) {
            sound_.P_PlayWave(kCorrectSound);
            vars_.CorrectCount += 1;
        } else {
            sound_.P_PlayWave(kWrongSound);
        }
        vars_.FirstKey = 0;
        vars_.SecondKey = 0;
        vars_.QuestionTicks = 0; // a fresh time limit for the next question
        P_NextQues();
    }
    form_.SetCaption(Label::Label2, "答え" + NumberText(vars_.Answer));
}

} // namespace kakeru
