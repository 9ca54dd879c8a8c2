#pragma once
// The rules that must hold after every event, checked against a model kept
// from the events alone: the phase the game must be in, the ticks the game and
// the question have had, the answers typed and the sounds they are owed.

#include <cstdint>
#include <string>

#include "event_stream.h"
#include "fake_form1.h"
#include "game.h"

namespace kakeru::stress {

inline constexpr int kPhases = 3;

/* What the model saw, to show that random play reached every corner. */
struct PlayRecord {
    long eventsInPhase[kPhases][kEventKinds]{}; // by the phase the event came in
    long gamesEnded = 0;
    long answers = 0;
    long correctAnswers = 0;
    long timeOuts = 0;
    long timeOutsOnLastTick = 0;
    long lowestScore = 0;
    long highestScore = 0;
};

class RuleChecker {
public:
    RuleChecker(const Game& game, testing::FakeForm1& form, testing::FakeSound& sound);

    /* Each returns the first rule broken, or "" when all hold, and then
       forgets what the stand-ins recorded, so that long runs stay small. */
    std::string AfterLoad();
    std::string AfterKeyDown(std::uint16_t keyCode);
    std::string AfterTick();
    std::string AfterQuietSecond(); // a second passed while Timer1 was stopped
    std::string AfterLevelClick(LevelItem item);

    const PlayRecord& Record() const { return record_; }

private:
    /* What one event must have asked for. */
    struct Due {
        std::int32_t sound = 0; // 0 = none
        int newQuestions = 0;
    };

    void Count(EventKind kind);
    void BackToTitle();
    Due EnterDigit(int digit);
    Due TimeOut();
    void EndGame();

    std::string Check(const Due& due);
    std::string CheckScreen() const;
    std::string CheckQuestion(const Due& due) const;
    std::string CheckAnswersAndSounds(const Due& due) const;
    void Forget();

    const Game& game_;
    testing::FakeForm1& form_;
    testing::FakeSound& sound_;

    // The model: what the events so far say the game must look like.
    std::int32_t phase_ = kTitlePhase;
    LevelItem level_ = LevelItem::LEVEL1;
    int gameTicks_ = 0;
    int questionTicks_ = 0;
    int firstDigit_ = -1; // -1 = none typed for this question
    int answersThisGame_ = 0;
    int correctThisGame_ = 0;
    std::int32_t productBefore_ = 0; // the question the next answer is judged against

    PlayRecord record_;
};

} // namespace kakeru::stress
