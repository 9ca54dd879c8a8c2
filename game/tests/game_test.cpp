// Start-up, keys by phase, questions and answers.

#include <string>
#include <vector>

#include "game_test_fixture.h"
#include "expected_texts.h"
#include "game_texts.h"

namespace kakeru::testing {
namespace {

using Log = std::vector<std::string>;

// As with the time left, the number includes the leading space that NumberText puts before it.
std::string AnswerCaption(const std::string& number)
{
    return std::string(kAnswerWord) + number;
}

TEST_F(GameTest, StartUpChecksLevel1ShowsOnlyTheTitleAndDrawsTheFirstQuestion)
{
    Load();
    // The order is that of Form1_Load: the level, the timer, the title screen, then the question.
    // Label1 gets its caption while hidden, and hiding does not lose it.
    const Log expected = {
        "check LEVEL1",  "uncheck LEVEL2", "uncheck LEVEL3", "timer 0",
        "hide Label1",   "hide Label2",    "hide Label3",    "show Label4",
        "hide Label5",   "hide Label6",
        "caption Label1 " + ExpectedQuestion(vars().FactorA, vars().FactorB),
    };
    EXPECT_EQ(form.log, expected);
    EXPECT_EQ(form.VisibleLabels(), "Label4");
    EXPECT_EQ(vars().Phase, kTitlePhase);
    EXPECT_EQ(vars().QuestionLimit, 5);
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(GameTest, QuestionsAreTheSameInEveryRun)
{
    // The first questions of every run; a change here means players get
    // a different quiz than before.
    Load();
    std::vector<std::string> asked{QuestionText()};
    Space();
    // Loading draws one question and each answer draws the next, so seven answers give the eight
    // compared below. No tick passes, so no time-out can draw one in between.
    for (int i = 0; i < 7; ++i) {
        AnswerWrong();
        asked.push_back(QuestionText());
    }
    // Each question takes two numbers from the generator, FactorA's first. Drawing them in the
    // other order would turn 8 * 2 into 2 * 8, and an extra draw anywhere would shift all later
    // questions.
    const std::vector<std::string> expected = {
        ExpectedQuestion(8, 2), ExpectedQuestion(9, 8), ExpectedQuestion(2, 9), ExpectedQuestion(9, 2),
        ExpectedQuestion(6, 3), ExpectedQuestion(1, 5), ExpectedQuestion(3, 2), ExpectedQuestion(5, 9),
    };
    EXPECT_EQ(asked, expected);

    // A second game in the same process has its own generator, so it starts the sequence again at
    // 8 * 2 rather than going on from the first game's place.
    GamePlay other;
    other.Load();
    EXPECT_EQ(other.QuestionText(), expected.front());
}

TEST_F(GameTest, FactorsStayWithinOneToNineAndProductMatches)
{
    LoadAndStart();
    // A factor is 9 * r + 1 cut to an integer, with r in [0, 1): r = 0 gives 1, and r = 0.99 gives
    // 9.91, so 9. The clock is never ticked, so the game stays open for all 2000 questions.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_GE(vars().FactorA, 1);
        ASSERT_LE(vars().FactorA, 9);
        ASSERT_GE(vars().FactorB, 1);
        ASSERT_LE(vars().FactorB, 9);
        ASSERT_EQ(vars().Product, vars().FactorA * vars().FactorB);
        ASSERT_EQ(QuestionText(), ExpectedQuestion(vars().FactorA, vars().FactorB));
        AnswerWrong();
    }
}

TEST_F(GameTest, SpaceStartsTheClockAndShowsTheGameLabels)
{
    Load();
    form.log.clear();
    Space();
    // No caption is among the entries, because the question was already drawn and written at load.
    const Log expected = {"timer 1000", "show Label1", "show Label2", "show Label3",
                          "hide Label4", "hide Label5", "hide Label6"};
    EXPECT_EQ(form.log, expected);
    EXPECT_EQ(vars().Phase, kPlayingPhase);
    // The first game shows the labels' initial texts until a digit and a tick rewrite them.
    EXPECT_EQ(form.VisibleLabels(), "Label1 Label2 Label3");
}

TEST_F(GameTest, KeysThatDoNotBelongToThePhaseAreIgnored)
{
    // 47 and 58 lie just outside the digit codes 48 to 57. Space is left out because it does act
    // on the title and result screens.
    const std::vector<std::uint16_t> neverDigits = {0, 8, 13, 27, 47, 58, 65, 96, 105, 0xFFFF};
    const std::vector<std::uint16_t> digits = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    /* Every key that is never a digit, then the keys this screen has no use for. */
    const auto changesTheScreen = [&](const std::vector<std::uint16_t>& keysOfNoUseHere) {
        // Clearing first means that only the keys pressed here can make the log non-empty.
        // Clearing inside the helper also lets it be used again on each screen.
        form.log.clear();
        for (const auto* keys : {&neverDigits, &keysOfNoUseHere})
            for (std::uint16_t key : *keys)
                Press(key);
        return !form.log.empty();
    };

    Load();
    EXPECT_FALSE(changesTheScreen(digits)) << "title screen reacts only to Space";
    Space();
    EXPECT_FALSE(changesTheScreen({kSpaceKey})) << "a running game reacts only to digits";
    EXPECT_EQ(vars().FirstKey, 0);
    Ticks(kGameTicks);
    EXPECT_FALSE(changesTheScreen(digits)) << "result screen reacts only to Space";
    EXPECT_EQ(vars().Phase, kResultPhase);
}

TEST_F(GameTest, FirstDigitShowsThePreviousAnswerAndSecondDigitJudges)
{
    LoadAndStart();
    const std::string firstQuestion = QuestionText();

    TypeDigits("6");
    // The first digit is only stored. Label2 is rewritten all the same, with Answer still at its
    // starting 0.
    EXPECT_EQ(form.Caption(Label::Label2), AnswerCaption(" 0"));
    EXPECT_EQ(QuestionText(), firstQuestion) << "one digit leaves the question waiting";
    EXPECT_TRUE(sound.played.empty());

    TypeDigits("0"); // 60 is no product of two factors 1 to 9
    EXPECT_EQ(form.Caption(Label::Label2), AnswerCaption(" 60"));
    EXPECT_EQ(sound.played, std::vector<std::int32_t>{kWrongSound});
    EXPECT_EQ(vars().CorrectCount, 0);

    // The product must be read before answering, because the second digit draws the next question
    // and overwrites it.
    const std::int32_t product = vars().Product;
    AnswerRight();
    EXPECT_EQ(form.Caption(Label::Label2), AnswerCaption(" " + std::to_string(product)));
    EXPECT_EQ(sound.played, (std::vector<std::int32_t>{kWrongSound, kCorrectSound}));
    EXPECT_EQ(vars().CorrectCount, 1);

    TypeDigits("1");
    EXPECT_EQ(form.Caption(Label::Label2), AnswerCaption(" " + std::to_string(product)));
}

TEST_F(GameTest, SecondDigitSoundsThenDrawsTheNextQuestionThenShowsTheAnswer)
{
    LoadAndStart();
    TypeDigits("9");
    form.log.clear();
    TypeDigits("9"); // 99 is never right
    // The first 9 rewrote Label2 before the log was cleared, so these three entries all come from
    // the second key. The factors compared below are already those of the new question.
    ASSERT_EQ(form.log.size(), 3u);
    EXPECT_EQ(form.log[0], "sound 2");
    EXPECT_EQ(form.log[1], "caption Label1 " + ExpectedQuestion(vars().FactorA, vars().FactorB));
    EXPECT_EQ(form.log[2], "caption Label2 " + AnswerCaption(" 99"));
    EXPECT_EQ(vars().Answer, 99);
}

TEST_F(GameTest, SmallProductsTakeALeadingZeroAndNineTimesNineIsEightyOne)
{
    LoadAndStart();
    bool sawSmall = false, sawLargest = false;
    // The loop ends once both cases have been met; 5000 is only a cap that keeps a failing run
    // finite.
    for (int i = 0; i < 5000 && !(sawSmall && sawLargest); ++i) {
        const std::int32_t product = vars().Product;
        const bool largest = vars().FactorA == 9 && vars().FactorB == 9;
        if (product < 10) {
            // Typing the single digit alone waits for a second one.
            TypeDigits("0");
            // The typed 0 is stored as its key code 48, which is why 0 can stand for no digit yet.
            // For a product of 7, the keys 0 and 7 give 0 * 10 + 7.
            EXPECT_EQ(vars().FirstKey, kDigit0Key);
            TypeDigits(std::to_string(product));
            sawSmall = true;
        } else if (largest) {
            TypeDigits("81");
            sawLargest = true;
        } else {
            AnswerRight();
        }
        ASSERT_EQ(sound.played.back(), kCorrectSound) << "product " << product;
    }
    EXPECT_TRUE(sawSmall);
    EXPECT_TRUE(sawLargest);
    // One right answer is counted for each sound, so none of the sounds was for a wrong answer or
    // a time-out.
    EXPECT_EQ(vars().CorrectCount, static_cast<std::int32_t>(sound.played.size()));
}

TEST_F(GameTest, AWrongAnswerMovesOnAndResetsTheQuestionsTime)
{
    LoadAndStart();
    Ticks(3);
    ASSERT_EQ(vars().QuestionTicks, 3);
    AnswerWrong();
    EXPECT_EQ(vars().QuestionTicks, 0);
    EXPECT_EQ(vars().FirstKey, 0);
    EXPECT_EQ(vars().SecondKey, 0);
    // Three ticks before the answer and four after make seven, yet no time-out comes, since the
    // count restarted at 0. Without the reset, the second tick after the answer would have reached
    // 5.
    Ticks(4);
    EXPECT_EQ(sound.played, std::vector<std::int32_t>{kWrongSound}) << "no time-out before 5 ticks";
    Ticks(1);
    EXPECT_EQ(sound.played, (std::vector<std::int32_t>{kWrongSound, kWrongSound}));
}

} // namespace
} // namespace kakeru::testing
