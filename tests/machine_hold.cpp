#include "machine_hold.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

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

// Through the system calls: glibc 2.36's <sys/pidfd.h> does not declare
// its functions for C++.
int PidfdOpen(int pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool PidfdSignal(int pidfd, int signal)
{
    return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

} // namespace

int Hold(int pid, int periodMs, int holdMs, int seconds)
{
    // Held by a pidfd, taken while the program surely runs: once it has
    // ended, its PID may be another program's, which is never signalled.
    const int program = PidfdOpen(pid);
    if (program < 0) {
        std::perror("pidfd_open");
        return 1;
    }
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
        if (hold != held && !PidfdSignal(program, hold ? SIGSTOP : SIGCONT))
            break; // the program has ended
        held = hold;
    }
    if (held)
        PidfdSignal(program, SIGCONT);
    close(program);
    std::printf("stall_ms %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()));
    return 0;
}

} // namespace probe
