/*
 * Times sounds from the raw samples of a parec child, read on a thread that notes under mutex_
 * when the last loud one came. A caller waits for quiet, arms, triggers its sound, then waits for
 * the time of its first loud sample; arming after the trigger could miss it.
 */
#include "sink_monitor.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <unistd.h>

namespace kakeru::bench {

namespace {

/* The server's own rate, so that nothing is resampled on the way here. */
constexpr int kRate = 48000;
/* -34 dBFS: the sounds pass it within a millisecond of their start. */
constexpr double kLoud = 0.02 * 32768;
constexpr std::size_t kFragmentSamples = 240; // 5 ms

} // namespace

SinkMonitor::SinkMonitor(const std::string& source)
    : parec_({"parec", "-d", source, "--format=s16le", "--rate=" + std::to_string(kRate), "--channels=1",
              "--latency-msec=5", "--raw"},
             {}, ChildPipe::FromOutput),
      lastLoud_(Clock::now())
{
    // Started in the body, once all members exist: the thread uses the mutex and condition
    // variable, which are declared after reader_.
    reader_ = std::thread(&SinkMonitor::Read, this);
}

SinkMonitor::~SinkMonitor()
{
    // Ending parec ends the reader at its next read.
    parec_.Stop();
    reader_.join();
}

void SinkMonitor::Read()
{
    std::int16_t fragment[kFragmentSamples];
    for (;;) {
        const ssize_t got = read(parec_.PipeEnd(), fragment, sizeof fragment);
        if (got <= 0)
            return;
        const Clock::time_point arrived = Clock::now();
        const std::size_t count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count; ++i) {
            if (std::abs(static_cast<double>(fragment[i])) < kLoud)
                continue;
            // Sample i came count - i sample periods before the read returned: with 240 read, the
            // first is set back 240 / 48000 s = 5 ms.
            const auto behind = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(count - i) / kRate));
            lastLoud_ = arrived - behind;
            if (armed_ && !sound_) {
                sound_ = lastLoud_;
                heard_.notify_all();
            }
        }
    }
}

bool SinkMonitor::WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const Clock::time_point giveUpAt = Clock::now() + timeout;
    while (Clock::now() < giveUpAt) {
        {
            std::lock_guard lock(mutex_);
            // lastLoud_ starts at construction, so a new monitor has to listen for the whole of
            // `quiet` first.
            if (Clock::now() - lastLoud_ >= quiet)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void SinkMonitor::Arm()
{
    std::lock_guard lock(mutex_);
    armed_ = true;
    sound_.reset();
}

std::optional<Clock::time_point> SinkMonitor::WaitForSound(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    heard_.wait_for(lock, timeout, [this] { return sound_.has_value(); });
    // Disarmed on a timeout too, where the result is empty, so a late sound is not kept.
    armed_ = false;
    return sound_;
}

} // namespace kakeru::bench
