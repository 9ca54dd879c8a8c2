// The probe's plans: what to type and what to expect, worked out on a game
// played on paper by KAKERU's own rules. No toolkit is needed.

#include "probe_plans.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "answer_keys.h"
#include "game_on_paper.h"
#include "probe_exit.h"
#include "sound_plan.h"

namespace probe {

int Answers(int count, int from)
{
    kakeru::testing::GameOnPaper<> paper;
    paper.startAnsweringRight(from);
    for (int i = 0; i < count; ++i) {
        const int product = paper.product();
        std::printf("%s\n", kakeru::testing::AnswerDigits(product).c_str());
        paper.type(product);
    }
    return 0;
}

int WrongAnswer(int from)
{
    kakeru::testing::GameOnPaper<> paper;
    paper.startAnsweringRight(from);
    const int wrong = kakeru::testing::WrongAnswerTo(paper.product());
    std::printf("%s\n", kakeru::testing::AnswerDigits(wrong).c_str());
    return 0;
}

/* Games in a row on paper, one run as KAKERU's own: each answer is typed at
   the tick its second key comes at, so the questions that time out once
   the keys stop are drawn as they are in the window, and the next game
   goes on from the question after them. */
int Games(int games, double keysPerSecond, double seconds, int everyWrong)
{
    constexpr int kKeysPerAnswer = std::tuple_size_v<decltype(kakeru::testing::AnswerKeys(0))>;
    const double gameSeconds = kakeru::kGameTicks * kakeru::kTickMilliseconds / 1000.0;
    if (games < 1 || keysPerSecond <= 0 || seconds <= 0 || seconds >= gameSeconds || everyWrong < 0) {
        std::fprintf(stderr, "kakeru_probe: keys for %g s of a %g s game, at %g a second, every %d wrong?\n",
                     seconds, gameSeconds, keysPerSecond, everyWrong);
        return kUsage;
    }
    const int answers = static_cast<int>(keysPerSecond * seconds) / kKeysPerAnswer;
    kakeru::testing::GameOnPaper<> paper;
    for (int game = 0; game < games; ++game) {
        paper.press(kakeru::kSpaceKey);
        std::string digits;
        int right = 0;
        int ticks = 0;
        for (int answer = 1; answer <= answers; ++answer) {
            const double at = answer * kKeysPerAnswer / keysPerSecond * 1000.0 / kakeru::kTickMilliseconds;
            for (; ticks < static_cast<int>(at); ++ticks)
                paper.tick();
            const int product = paper.product();
            const bool wrong = everyWrong > 0 && answer % everyWrong == 0;
            const int typed = wrong ? kakeru::testing::WrongAnswerTo(product) : product;
            right += wrong ? 0 : 1;
            digits += kakeru::testing::AnswerDigits(typed);
            paper.type(typed);
        }
        for (; ticks < kakeru::kGameTicks; ++ticks)
            paper.tick();
        if (paper.phase() != kakeru::kResultPhase) {
            std::fprintf(stderr, "kakeru_probe: game %d did not end on paper\n", game + 1);
            return kUsage;
        }
        std::printf("%d %s\n", right, digits.c_str());
        paper.press(kakeru::kSpaceKey); // back to the title
    }
    return 0;
}

int PrintSoundPlan()
{
    kakeru::testing::GameOnPaper<> paper;
    paper.press(kakeru::kSpaceKey);
    std::vector<std::int32_t> products;
    const auto productOf = [&](int question) {
        while (static_cast<int>(products.size()) <= question) {
            products.push_back(paper.product());
            paper.type(products.back());
        }
        return products[static_cast<std::size_t>(question)];
    };
    const kakeru::testing::SoundPlan plan = kakeru::testing::WholeGameOfSounds(productOf);
    for (const kakeru::testing::TimedAnswer& answer : plan.answers)
        std::printf("%d %s\n", answer.atMs, answer.digits.c_str());
    std::printf("sounds %s right %d\n", plan.sounds.c_str(), plan.right);
    return 0;
}

} // namespace probe
