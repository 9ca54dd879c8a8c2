#pragma once
// A game wired to the stand-ins, with the moves a player makes.

#include <string>

#include <gtest/gtest.h>

#include "answer_keys.h"
#include "fake_form1.h"
#include "game.h"

namespace kakeru::testing {

/* A game with its own screen and sound, and the moves a player makes. */
class GamePlay {
public:
    GamePlay() { sound.log = &form.log; }
    GamePlay(const GamePlay&) = delete;
    GamePlay& operator=(const GamePlay&) = delete;

    void Load() { game.Form1_Load(); }
    void Press(std::uint16_t keyCode) { game.Form1_KeyDown(keyCode); }
    void Space() { Press(kSpaceKey); }
    void TypeDigits(const std::string& digits)
    {
        for (char digit : digits)
            Press(static_cast<std::uint16_t>(digit));
    }
    void AnswerRight() { TypeAnswer(game, vars().Product); }
    void AnswerWrong() { TypeAnswer(game, WrongAnswerTo(vars().Product)); }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            game.Timer1_Timer();
    }
    void LevelClick(LevelItem item) { game.LevelClick(item); }
    void LoadAndStart()
    {
        Load();
        Space();
    }
    /* From the title screen: a game with this many right answers, played
       until its time runs out. */
    void PlayAGameOf(int rightAnswers)
    {
        Space();
        for (int i = 0; i < rightAnswers; ++i)
            AnswerRight();
        Ticks(kGameTicks);
    }
    const GameVariables& vars() const { return game.Variables(); }
    std::string QuestionText() const { return form.Caption(Label::Label1); }

    FakeForm1 form;
    FakeSound sound;
    Game game{form, sound};
};

class GameTest : public ::testing::Test, public GamePlay {};

} // namespace kakeru::testing
