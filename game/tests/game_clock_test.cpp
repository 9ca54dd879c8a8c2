// The clock, time-outs, the end of a game with its rating, and the levels.

#include <string>
#include <vector>

#include "game_test_fixture.h"
#include "expected_texts.h"
#include "game_texts.h"

namespace kakeru::testing {
namespace {

// The number brings its own leading space, as NumberText writes it: " 29" is passed, not "29".
std::string TimeLeftCaption(const std::string& number)
{
    return std::string(kLeftWord) + number + kSecondsWord;
}

/* Plays the 30 ticks of a game with no key pressed, and returns the ticks on
   which a sound was asked for; every one of them must be the wrong-answer sound. */
std::vector<int> TimeOutTicksOfAGameWithoutKeys(GamePlay& play)
{
    std::vector<int> ticks;
    for (int tick = 1; tick <= kGameTicks; ++tick) {
        // Comparing sizes around a single tick ties a sound to that tick, and leaves whatever was
        // played earlier in the list.
        const std::size_t before = play.sound.played.size();
        play.Ticks(1);
        if (play.sound.played.size() != before) {
            ticks.push_back(tick);
            EXPECT_EQ(play.sound.played.back(), kWrongSound) << "tick " << tick;
        }
    }
    return ticks;
}

using ClockTest = GameTest;

TEST_F(ClockTest, UnansweredQuestionsTimeOutByLevel)
{
    struct Case {
        LevelItem level;
        std::vector<int> timeOutTicks;
    };
    // A time-out sets QuestionTicks back to 0, so the ticks are the multiples of the level's
    // limit. Limits 5 and 3 divide 30, so they also time out on the tick that ends the game. Limit
    // 4 has its last at 28, with two ticks left over.
    const Case cases[] = {
        {LevelItem::LEVEL1, {5, 10, 15, 20, 25, 30}},
        {LevelItem::LEVEL2, {4, 8, 12, 16, 20, 24, 28}},
        {LevelItem::LEVEL3, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
    };
    for (const Case& c : cases) {
        // Each level gets a game of its own, because the one in the fixture would carry its phase
        // and its place in the question sequence from case to case.
        GamePlay fresh;
        fresh.Load();
        fresh.LevelClick(c.level);
        fresh.Space();
        EXPECT_EQ(TimeOutTicksOfAGameWithoutKeys(fresh), c.timeOutTicks) << "level " << IndexOf(c.level) + 1;
        EXPECT_EQ(fresh.vars().Phase, kResultPhase);
    }
}

TEST_F(ClockTest, TimeLeftCountsDownAndTheThirtiethTickEndsTheGame)
{
    LoadAndStart();
    Ticks(1);
    EXPECT_EQ(form.Caption(Label::Label3), TimeLeftCaption(" 29"));
    // 1 + 28 = 29 ticks leave 30 - 29 = 1 second, the last moment at which the game must still be
    // running.
    Ticks(28);
    EXPECT_EQ(form.Caption(Label::Label3), TimeLeftCaption(" 1"));
    EXPECT_EQ(vars().Phase, kPlayingPhase);
    EXPECT_TRUE(form.TimerRunning());

    Ticks(1);
    EXPECT_EQ(form.Caption(Label::Label3), TimeLeftCaption(" 0"));
    EXPECT_EQ(vars().Phase, kResultPhase);
    EXPECT_FALSE(form.TimerRunning());
    EXPECT_EQ(form.VisibleLabels(), "Label5 Label6");
    // With limit 5 the time-outs fall on ticks 5, 10, 15, 20, 25 and 30. The sixth is counted
    // because Timer1_Timer goes on to the question's time after P_EndGame has returned.
    EXPECT_EQ(sound.played.size(), 6u) << "the last tick also times out the question";
    // rfind with position 0 can match only at the start, so this asks whether the last entry
    // begins with that text, whatever the question is.
    EXPECT_EQ(form.log.back().rfind("caption Label1 ", 0), 0u)
        << "and draws the next game's first question";
}

TEST_F(ClockTest, EndOfGameShowsTheScreenThenScoreThenRating)
{
    LoadAndStart();
    Ticks(kGameTicks - 1);
    // After 29 ticks the question has waited 4, since the last time-out was on tick 25. The next
    // tick makes that 5, which would equal LEVEL1's limit and add a sound and a new question to
    // the log. Against LEVEL2's limit of 4 it is already past, and only equality times out.
    LevelClick(LevelItem::LEVEL2); // no time-out on the last tick, so the log ends with the result
    form.log.clear();
    Ticks(1);
    const std::vector<std::string> expected = {
        "caption Label3 " + TimeLeftCaption(" 0"),
        "timer 0",
        "hide Label1", "hide Label2", "hide Label3", "hide Label4",
        "show Label5", "show Label6",
        "caption Label5 " + std::string(kScoreWord) + " 0",
        "caption Label6 " + std::string(kRatingNoGood),
    };
    EXPECT_EQ(form.log, expected);
}

TEST_F(ClockTest, RatingBandsFollowTheScore)
{
    struct Case {
        int correct;
        const char* rating;
    };
    // The counts sit on both edges of the bands: 2 is the last of the first band and 3 opens the
    // next. 40 shows that the top band has no upper end.
    const Case cases[] = {
        {0, kRatingNoGood},      {2, kRatingNoGood},       {3, kRatingTrainMore},
        {5, kRatingTrainMore},   {6, kRatingSoSo},         {8, kRatingSoSo},
        {9, kRatingSkilled},     {11, kRatingSkilled},     {12, kRatingWonderful},
        {40, kRatingWonderful},
    };
    for (const Case& c : cases) {
        GamePlay fresh;
        fresh.Load();
        // All the answers are typed before the first tick, so even 40 of them fit into one game,
        // and the time-outs that follow leave CorrectCount alone.
        fresh.PlayAGameOf(c.correct);
        EXPECT_EQ(fresh.form.Caption(Label::Label5), std::string(kScoreWord) + " " + std::to_string(c.correct));
        EXPECT_EQ(fresh.form.Caption(Label::Label6), c.rating) << c.correct << " correct";
    }
}

TEST_F(ClockTest, AShorterLevelMidQuestionNoLongerTimesThatQuestionOut)
{
    LoadAndStart();
    Ticks(4);
    // The question has already waited 4 ticks when the limit drops to 3. The next ten take
    // QuestionTicks from 5 to 14, never equal to 3, so no sound is asked for.
    LevelClick(LevelItem::LEVEL3);
    EXPECT_TRUE(form.Checked(LevelItem::LEVEL3));
    EXPECT_FALSE(form.Checked(LevelItem::LEVEL1));
    EXPECT_TRUE(form.TimerRunning()) << "a level click never stops the clock";
    Ticks(10);
    EXPECT_TRUE(sound.played.empty()) << "the question stays until answered";

    // An answer of either kind sets QuestionTicks to 0, and from there the count can meet the new
    // limit. Its own sound is cleared so that only the time-out is left to compare.
    AnswerWrong();
    sound.played.clear();
    Ticks(3);
    EXPECT_EQ(sound.played, std::vector<std::int32_t>{kWrongSound}) << "the next one gets 3 ticks";
}

TEST_F(ClockTest, ATimeOutSoundsThenDrawsTheNextQuestion)
{
    LoadAndStart();
    Ticks(4);
    form.log.clear();
    Ticks(1);
    // Sounds and screen changes share one log, joined in GamePlay's constructor, which is what
    // makes their order testable. The factors are read after the tick, so they are those of the
    // new question.
    const std::vector<std::string> expected = {
        "caption Label3 " + TimeLeftCaption(" 25"),
        "sound 2",
        "caption Label1 " + ExpectedQuestion(vars().FactorA, vars().FactorB),
    };
    EXPECT_EQ(form.log, expected);
}

TEST_F(ClockTest, AFirstDigitTypedBeforeATimeOutIsDiscarded)
{
    LoadAndStart();
    Ticks(4);
    TypeDigits("7");
    Ticks(1); // time-out
    ASSERT_EQ(sound.played, std::vector<std::int32_t>{kWrongSound});
    EXPECT_EQ(vars().FirstKey, 0);
    TypeDigits("8");
    // Had the 7 been kept, the 8 would have completed the answer 78 and brought a second sound.
    EXPECT_EQ(sound.played.size(), 1u) << "8 is the first digit of the new question";
    EXPECT_EQ(vars().FirstKey, '8');
}

TEST_F(ClockTest, ASecondGameStartsWithThePendingQuestionAndTheLastTexts)
{
    LoadAndStart();
    AnswerRight();
    AnswerRight();
    Ticks(kGameTicks);
    // The last tick's time-out drew this question after the game had ended. Neither P_InitGame nor
    // StartGame draws another, so it waits through the result and title screens.
    const std::string pending = QuestionText();
    const std::string lastAnswer = form.Caption(Label::Label2);
    ASSERT_EQ(vars().CorrectCount, 2);

    Space(); // back to the title
    EXPECT_EQ(form.VisibleLabels(), "Label4");
    EXPECT_EQ(vars().CorrectCount, 0);
    EXPECT_EQ(vars().GameSeconds, 0);
    EXPECT_EQ(vars().Answer, 0);

    Space(); // second game
    EXPECT_EQ(QuestionText(), pending);
    // P_InitGame clears the variables but rewrites no captions. Label2 keeps the old answer until
    // a digit is typed, which then shows the cleared Answer, 0. Label3 likewise keeps " 0" until
    // the first tick.
    EXPECT_EQ(form.Caption(Label::Label2), lastAnswer);
    EXPECT_EQ(form.Caption(Label::Label3), TimeLeftCaption(" 0"));
    TypeDigits("1");
    EXPECT_EQ(form.Caption(Label::Label2), std::string(kAnswerWord) + " 0");
}

TEST_F(ClockTest, ALevelChosenBetweenGamesHoldsForLaterGames)
{
    Load();
    LevelClick(LevelItem::LEVEL2);
    EXPECT_FALSE(form.Checked(LevelItem::LEVEL1));
    EXPECT_TRUE(form.Checked(LevelItem::LEVEL2));
    EXPECT_FALSE(form.Checked(LevelItem::LEVEL3));
    EXPECT_EQ(vars().Phase, kTitlePhase);
    for (int game = 0; game < 2; ++game) {
        Space();
        sound.played.clear();
        EXPECT_EQ(TimeOutTicksOfAGameWithoutKeys(*this), (std::vector<int>{4, 8, 12, 16, 20, 24, 28}));
        // Returning to the title resets QuestionTicks but not QuestionLimit. Without that reset,
        // the two ticks left over after tick 28 would make the second game's first time-out come
        // on tick 2 instead of 4.
        Space();
    }
    EXPECT_EQ(vars().QuestionLimit, 4);
}

TEST_F(ClockTest, AClickOnNoItemOfTheLevelMenuChangesNothing)
{
    Load();
    LevelClick(LevelItem::LEVEL3);
    form.log.clear();
    // 3 is the first index past the menu. -1 becomes a huge std::size_t in IndexOf, so the single
    // upper-bound check in LevelClick turns both away before a check mark or the limit changes.
    LevelClick(static_cast<LevelItem>(3));
    LevelClick(static_cast<LevelItem>(-1));
    EXPECT_TRUE(form.log.empty());
    EXPECT_TRUE(form.Checked(LevelItem::LEVEL3));
    EXPECT_EQ(vars().QuestionLimit, 3);
}

TEST_F(ClockTest, TicksOutsideAGameChangeNothing)
{
    Load();
    form.log.clear();
    Ticks(3);
    EXPECT_TRUE(form.log.empty());
    EXPECT_EQ(vars().GameSeconds, 0);
    Space();
    Ticks(kGameTicks);
    form.log.clear();
    Ticks(3);
    EXPECT_TRUE(form.log.empty());
    // The count stays at 30 on the result screen, as P_EndGame does not clear it; P_InitGame does,
    // on the way back to the title.
    EXPECT_EQ(vars().GameSeconds, kGameTicks);
}

} // namespace
} // namespace kakeru::testing
