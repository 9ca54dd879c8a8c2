// What a player who cannot see the screen is told: the title's key, each
// question as it appears, the time left at a few moments, and the result.

#include <string>
#include <utility>
#include <vector>

#include "game_test_fixture.h"
#include "game_texts.h"

namespace kakeru::testing {
namespace {

std::string Said(int a, int b)
{
    return std::to_string(a) + " " + kTimesWord + " " + std::to_string(b);
}

std::string TimeLeftSaid(int seconds)
{
    return std::string(kLeftWord) + " " + std::to_string(seconds) + kSecondsWord;
}

TEST_F(GameTest, EachQuestionIsSaidAsItAppearsAndNoneBeforeTheGameStarts)
{
    Load();
    EXPECT_EQ(form.spoken, std::vector<std::string>{kTitleWords}) << "the first question is drawn hidden";
    Space();
    AnswerRight();
    AnswerWrong();
    TypeDigits("1"); // half an answer says nothing
    Ticks(5);        // the question times out
    // The run's first questions, as QuestionsAreTheSameInEveryRun has them.
    const std::vector<std::string> expected = {kTitleWords, Said(8, 2), Said(9, 8), Said(2, 9), Said(9, 2)};
    EXPECT_EQ(form.spoken, expected);
}

TEST_F(GameTest, TheTimeLeftIsSaidAtTenAndFiveSecondsOnly)
{
    LoadAndStart();
    std::vector<std::pair<int, std::string>> timeSaid;
    for (int tick = 1; tick <= kGameTicks; ++tick) {
        form.spoken.clear();
        Ticks(1);
        for (const std::string& words : form.spoken)
            if (words.find(kLeftWord) != std::string::npos)
                timeSaid.emplace_back(tick, words);
    }
    const std::vector<std::pair<int, std::string>> expected = {{20, TimeLeftSaid(10)}, {25, TimeLeftSaid(5)}};
    EXPECT_EQ(timeSaid, expected);
}

TEST_F(GameTest, TheResultSaysTheCountAndTheRatingThenTheTitleItsKey)
{
    const struct {
        int right;
        const char* rating;
    } cases[] = {{0, kRatingNoGood}, {3, kRatingTrainMore}, {12, kRatingWonderful}};
    for (const auto& c : cases) {
        GamePlay played;
        played.Load();
        played.PlayAGameOf(c.right); // the last tick's time-out question is for the next game
        ASSERT_FALSE(played.form.spoken.empty());
        EXPECT_EQ(played.form.spoken.back(),
                  std::string(kScoreSaid) + " " + std::to_string(c.right) + kFullStop + " " + c.rating)
            << c.right << " right";
        played.Space();
        EXPECT_EQ(played.form.spoken.back(), kTitleWords);
    }
}

} // namespace
} // namespace kakeru::testing
