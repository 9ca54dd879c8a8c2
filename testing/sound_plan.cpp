/*
 * Walks a fixed timetable once, turning each step into an expected sound and, unless the question
 * is left to time out, the keys to type for it.
 */
#include "sound_plan.h"

#include "answer_keys.h"

namespace kakeru::testing {

namespace {

enum class Kind { Right, Wrong, TimeOut };

struct Step {
    int atMs;
    Kind kind;
};

// These 21 steps give 21 sounds but 20 answers, 13 of them right. The time-out's 0 is never read:
// its place in the order is what counts.
constexpr Step kWholeGame[] = {
    {500, Kind::Right},   {1700, Kind::Right},  {2900, Kind::Wrong},  {3200, Kind::Right},
    {4400, Kind::Right},  {4700, Kind::Right},  {5900, Kind::Wrong},  {0, Kind::TimeOut},
    {12900, Kind::Right}, {14100, Kind::Wrong}, {15300, Kind::Right}, {16500, Kind::Wrong},
    {17700, Kind::Right}, {18900, Kind::Right}, {20100, Kind::Wrong}, {21300, Kind::Right},
    {22500, Kind::Right}, {23700, Kind::Wrong}, {24900, Kind::Right}, {26100, Kind::Right},
    {27000, Kind::Wrong},
};

} // namespace

SoundPlan WholeGameOfSounds(const std::function<std::int32_t(int)>& productOf)
{
    SoundPlan plan;
    int question = 0;
    for (const Step& step : kWholeGame) {
        // A time-out uses up a question too, so the number advances at every step: the answer at
        // 12900 ms is to question 8, counted from 0.
        const std::int32_t product = productOf(question++);
        switch (step.kind) {
        case Kind::Right:
            plan.answers.push_back({step.atMs, AnswerDigits(product)});
            plan.sounds += '1';
            ++plan.right;
            break;
        case Kind::Wrong:
            plan.answers.push_back({step.atMs, AnswerDigits(WrongAnswerTo(product))});
            plan.sounds += '2';
            break;
        case Kind::TimeOut:
            plan.sounds += '2';
            break;
        }
    }
    return plan;
}

} // namespace kakeru::testing
