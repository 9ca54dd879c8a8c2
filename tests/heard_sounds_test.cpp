// The judge of what reached the sink, shown recordings made up from the
// sounds themselves: whole ones pass, and a hole a player hears is found
// wherever it falls.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "heard_sounds.h"
#include "wave_file.h"

namespace kakeru::heard {
namespace {

constexpr std::size_t Ms(double ms)
{
    return static_cast<std::size_t>(ms * kSampleRate / 1000);
}

Samples Sound(const char* name)
{
    return *WaveSamples(chime_test::SoundFile(name));
}

/* A recording that holds the right-answer sound at 0.5 s and the
   wrong-answer sound at 1.5 s, in both channels, and how it was spoilt. */
struct Case {
    const char* what;
    std::size_t at = 0;      // into the right-answer sound
    std::size_t hole = 0;    // samples silenced there
    std::size_t dropped = 0; // samples taken out there, the rest early
    std::size_t slipped = 0; // silence put in there, the rest late
    const char* expected = "12";
    int verdict = kWhole;
};

Recording MadeUp(const Case& c)
{
    Samples right = Sound("WAVE01");
    const Samples wrong = Sound("WAVE02");
    std::fill_n(right.begin() + static_cast<std::ptrdiff_t>(c.at), c.hole, 0.0f);
    right.erase(right.begin() + static_cast<std::ptrdiff_t>(c.at),
                right.begin() + static_cast<std::ptrdiff_t>(c.at + c.dropped));
    right.insert(right.begin() + static_cast<std::ptrdiff_t>(c.at), c.slipped, 0.0f);
    Samples left(Ms(500));
    left.insert(left.end(), right.begin(), right.end());
    left.resize(Ms(1500));
    left.insert(left.end(), wrong.begin(), wrong.end());
    left.resize(left.size() + Ms(500));
    return {left, left};
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class HeardSounds : public ::testing::TestWithParam<Case> {};

TEST_P(HeardSounds, AreJudgedAsAPlayerHearsThem)
{
    const Case& c = GetParam();
    const int verdict = Judge(MadeUp(c), {{1, Sound("WAVE01")}, {2, Sound("WAVE02")}}, c.expected);
    EXPECT_EQ(verdict, c.verdict) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, HeardSounds,
    ::testing::Values(
        Case{.what = "both whole"},
        Case{.what = "a 9 ms hole", .at = Ms(200), .hole = Ms(9), .verdict = kOnlyDropouts},
        Case{.what = "a 9 ms hole, 1 ms later", .at = Ms(201), .hole = Ms(9), .verdict = kOnlyDropouts},
        Case{.what = "a 9 ms hole, 2 ms later", .at = Ms(202), .hole = Ms(9), .verdict = kOnlyDropouts},
        Case{.what = "a 9 ms hole, 3 ms later", .at = Ms(203), .hole = Ms(9), .verdict = kOnlyDropouts},
        Case{.what = "a 9 ms hole in the second note", .at = Ms(400), .hole = Ms(9), .verdict = kOnlyDropouts},
        // 9 ms there are 12 whole periods of the tone, which leave no seam
        // to hear or to find; 9.5 ms are not.
        Case{.what = "9.5 ms dropped, the rest early", .at = Ms(300), .dropped = Ms(9.5), .verdict = kOnlyDropouts},
        Case{.what = "9 ms of silence slipped in, the rest late", .at = Ms(300), .slipped = Ms(9),
             .verdict = kOnlyDropouts},
        Case{.what = "a 23 ms hole in the start, where the sound is found", .at = Ms(40), .hole = Ms(23),
             .verdict = kOnlyDropouts},
        Case{.what = "a 46 ms hole in the start", .at = Ms(60), .hole = Ms(46), .verdict = kOnlyDropouts},
        Case{.what = "a 100 ms hole: the device stopped under it", .at = Ms(250), .hole = Ms(100),
             .verdict = kWrong},
        Case{.what = "whole, but not the sounds expected", .expected = "21", .verdict = kWrong}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace kakeru::heard
