// A million random events against the game's rules. Every run draws a new
// seed and prints it: KAKERU_STRESS_SEED=<seed> replays that run exactly, and
// KAKERU_STRESS_EVENTS=<count> plays longer or shorter.

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "play_session.h"

namespace kakeru::stress {
namespace {

constexpr long kDefaultEvents = 1'000'000;

class RandomBytes : public ByteSource {
public:
    explicit RandomBytes(std::uint64_t seed) : engine_(seed) {}

    std::uint8_t NextByte() override
    {
        if (bytesLeft_ == 0) {
            word_ = engine_();
            bytesLeft_ = sizeof word_;
        }
        --bytesLeft_;
        const auto byte = static_cast<std::uint8_t>(word_);
        word_ >>= CHAR_BIT;
        return byte;
    }

private:
    std::mt19937_64 engine_;
    std::uint64_t word_ = 0;
    unsigned bytesLeft_ = 0;
};

/* The number in the environment variable, nullopt when it is not set.
   A value that is not a whole number fails the test rather than being ignored. */
std::optional<std::uint64_t> NumberFromEnvironment(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    std::uint64_t value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc{} || end != view.data() + view.size()) {
        ADD_FAILURE() << name << "=\"" << text << "\" is not a whole number";
        return std::nullopt;
    }
    return value;
}

std::uint64_t SeedForThisRun()
{
    if (auto seed = NumberFromEnvironment("KAKERU_STRESS_SEED"))
        return *seed;
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

void PrintRecord(const PlayRecord& record)
{
    std::cout << "[ played   ] " << record.gamesEnded << " games, " << record.answers << " answers ("
              << record.correctAnswers << " right), " << record.timeOuts << " time-outs ("
              << record.timeOutsOnLastTick << " on a game's last tick), scores "
              << record.lowestScore << " to " << record.highestScore << "\n";
    static constexpr const char* kPhaseNames[kPhases] = {"title", "game", "result"};
    for (int phase = 0; phase < kPhases; ++phase) {
        const long* events = record.eventsInPhase[phase];
        std::cout << "[ " << kPhaseNames[phase] << " ] keys " << events[0] << ", seconds " << events[1]
                  << ", level clicks " << events[2] << "\n";
    }
}

/* Proof that the run reached every corner, so that a generator gone lopsided
   cannot pass by never getting there. */
void ExpectEveryCornerReached(const PlayRecord& record)
{
    for (int phase = 0; phase < kPhases; ++phase)
        for (int kind = 0; kind < kEventKinds; ++kind)
            EXPECT_GT(record.eventsInPhase[phase][kind], 0) << "phase " << phase << ", event kind " << kind;
    EXPECT_GT(record.gamesEnded, 1000);
    EXPECT_GT(record.timeOutsOnLastTick, 0);
    EXPECT_LT(record.lowestScore, 3) << "the lowest rating was never earned";
    EXPECT_GE(record.highestScore, 12) << "the highest rating was never earned";
}

TEST(RandomPlay, EveryRuleHoldsAfterEachOfAMillionRandomEvents)
{
    const std::uint64_t seed = SeedForThisRun();
    const long events = static_cast<long>(NumberFromEnvironment("KAKERU_STRESS_EVENTS").value_or(kDefaultEvents));
    std::cout << "[ seed     ] " << seed << "  (replay with KAKERU_STRESS_SEED=" << seed << ")\n";
    RecordProperty("seed", std::to_string(seed));

    RandomBytes bytes(seed);
    PlaySession session;
    ASSERT_EQ(session.Load(), "");
    for (long event = 1; event <= events; ++event) {
        const std::string broken = session.PlayNext(bytes);
        if (!broken.empty())
            FAIL() << "event " << event << " of seed " << seed << ", " << broken;
    }

    PrintRecord(session.Record());
    if (events >= kDefaultEvents)
        ExpectEveryCornerReached(session.Record());
}

} // namespace
} // namespace kakeru::stress
