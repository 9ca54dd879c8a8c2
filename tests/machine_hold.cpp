#include "machine_hold.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace probe {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(5);

volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int)
{
    stopAsked = 1;
}

} // namespace

int Hold(int pid, int periodMs, int holdMs, int seconds)
{
    std::signal(SIGTERM, AskToStop);
    std::signal(SIGINT, AskToStop);
    const long ticksPerPeriod = std::max(1L, static_cast<long>(periodMs / kTick.count()));
    const long heldTicks = holdMs / kTick.count();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    Clock::duration worst{};
    bool held = false;
    for (long tick = 1; !stopAsked && Clock::now() < end; ++tick) {
        const auto due = start + tick * kTick;
        std::this_thread::sleep_until(due);
        const auto now = Clock::now();
        worst = std::max(worst, now - due);
        // A tick missed is not made up for: the hold keeps its length.
        tick = std::max(tick, static_cast<long>((now - start) / kTick));
        const bool hold = heldTicks > 0 && tick % ticksPerPeriod < heldTicks;
        if (hold != held && ::kill(pid, hold ? SIGSTOP : SIGCONT) != 0)
            break; // the program has ended
        held = hold;
    }
    if (held)
        ::kill(pid, SIGCONT);
    std::printf("stall_ms %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()));
    return 0;
}

} // namespace probe
