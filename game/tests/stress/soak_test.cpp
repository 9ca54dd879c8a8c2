// Ten thousand whole games with random answers, every rule checked on the
// way. The heap in use after them must be what it was after a warm-up, within
// a few pages, so state the game keeps piling up, or leaks, shows here.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "answer_keys.h"
#include "play_session.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAKERU_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAKERU_UNDER_ASAN 1
#endif
#endif

#if defined(KAKERU_UNDER_ASAN)
// AddressSanitizer keeps its own heap, which glibc's counters do not see.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kakeru::stress {
namespace {

constexpr int kWarmUpGames = 100;
constexpr int kSoakGames = 10'000;
constexpr long kAllowedGrowthBytes = 16 * 1024;
constexpr int kStepsBeforeGivingUp = 100'000; // a game that runs this long has hung
constexpr long kBytesPerKilobyte = 1024;

/* Bytes handed out by the allocator and not yet freed; -1 where unknown. */
long HeapInUse()
{
#if defined(KAKERU_UNDER_ASAN)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#elif defined(_WIN32)
    // The C runtime's heap, block by block.
    long inUse = 0;
    _HEAPINFO entry{};
    while (::_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            inUse += static_cast<long>(entry._size);
    return inUse;
#else
    return -1;
#endif
}

/* The resident set in kilobytes from /proc, -1 where there is none. */
long ResidentKilobytes()
{
#if defined(_WIN32)
    return -1;
#else
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = -1;
    if (!(statm >> pages >> resident))
        return -1;
    return resident * ::sysconf(_SC_PAGESIZE) / kBytesPerKilobyte;
#endif
}

class RandomPlayer {
public:
    explicit RandomPlayer(PlaySession& session) : session_(session) {}

    /* Space, answers and seconds until the result screen, Space back to the
       title; "" when every rule held all the way. */
    std::string PlayWholeGame()
    {
        if (std::string broken = MaybeChangeLevel() + Press(kSpaceKey); !broken.empty())
            return broken;
        for (int step = 0; session_.Variables().Phase == kPlayingPhase; ++step) {
            if (step == kStepsBeforeGivingUp)
                return "the game did not end";
            if (std::string broken = PlayOneMove(); !broken.empty())
                return broken;
        }
        return Press(kSpaceKey);
    }

private:
    enum Move { kWaitASecond, kAnswerRight, kAnswerAnything, kTypeOneDigit, kMoves };

    std::string PlayOneMove()
    {
        switch (std::uniform_int_distribution<int>(0, kMoves - 1)(random_)) {
        case kWaitASecond: return session_.Play(Event{});
        case kAnswerRight: return TypeTwoDigits(session_.Variables().Product);
        case kAnswerAnything: return TypeTwoDigits(Draw(0, 99));
        default: return PressDigit(Draw(0, 9));
        }
    }

    std::string MaybeChangeLevel()
    {
        if (Draw(0, 3) != 0)
            return "";
        return session_.Play(Event{EventKind::LevelClick, 0, kAllLevelItems[Draw(0, 2)]});
    }

    std::string TypeTwoDigits(int answer)
    {
        for (std::uint16_t key : testing::AnswerKeys(answer))
            if (std::string broken = Press(key); !broken.empty())
                return broken;
        return "";
    }

    std::string PressDigit(int digit) { return Press(testing::DigitKey(digit)); }

    std::string Press(std::uint16_t keyCode)
    {
        return session_.Play(Event{EventKind::KeyDown, keyCode, LevelItem::LEVEL1});
    }

    int Draw(int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random_); }

    PlaySession& session_;
    std::mt19937 random_; // the same games every run
};

TEST(Soak, TenThousandWholeGamesLeaveTheHeapAsItWas)
{
    if (HeapInUse() < 0)
        GTEST_SKIP() << "no way to read the heap in use on this platform";

    PlaySession session;
    ASSERT_EQ(session.Load(), "");
    RandomPlayer player(session);
    auto play = [&player](int games) {
        for (int game = 1; game <= games; ++game)
            if (std::string broken = player.PlayWholeGame(); !broken.empty())
                return "game " + std::to_string(game) + ", " + broken;
        return std::string();
    };

    const long heapAtStart = HeapInUse();
    const long rssAtStart = ResidentKilobytes();
    ASSERT_EQ(play(kWarmUpGames), "");
    const long heapAfterWarmUp = HeapInUse();
    const long rssAfterWarmUp = ResidentKilobytes();
    ASSERT_EQ(play(kSoakGames), "");
    const long heapAtEnd = HeapInUse();
    const long rssAtEnd = ResidentKilobytes();

    std::cout << "[ heap     ] " << heapAtStart << " bytes at start, " << heapAfterWarmUp << " after "
              << kWarmUpGames << " games, " << heapAtEnd << " after " << kSoakGames << " more ("
              << heapAtEnd - heapAfterWarmUp << ")\n"
              << "[ rss      ] " << rssAtStart << " kB at start, " << rssAfterWarmUp << " kB after warm-up, "
              << rssAtEnd << " kB at end\n"
              << "[ played   ] " << session.Record().gamesEnded << " games, " << session.Record().answers
              << " answers, " << session.Record().timeOuts << " time-outs\n";
    EXPECT_EQ(session.Record().gamesEnded, kWarmUpGames + kSoakGames);
    EXPECT_LE(heapAtEnd - heapAfterWarmUp, kAllowedGrowthBytes);
}

} // namespace
} // namespace kakeru::stress
