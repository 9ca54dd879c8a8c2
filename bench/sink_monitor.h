#pragma once
// What reaches a sound server's sink, as it arrives: the sink's monitor read
// through parec in small fragments, each sample stamped with the moment it
// came, less its place in the fragment.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "child_process.h"

namespace kakeru::bench {

class SinkMonitor {
public:
    /* Records SOURCE (such as "sink.monitor"); throws if parec cannot start. */
    explicit SinkMonitor(const std::string& source);
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;
    ~SinkMonitor();

    /* Waits until nothing has sounded for `quiet`; false after `timeout`. */
    bool WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    /* From now on the next sound is caught. */
    void Arm();
    /* When the first sample of the sound caught since Arm() came. */
    std::optional<Clock::time_point> WaitForSound(std::chrono::milliseconds timeout);

private:
    void Read();

    ChildProcess parec_; // its output is the samples
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable heard_;
    bool armed_ = false;
    std::optional<Clock::time_point> sound_;
    Clock::time_point lastLoud_;
};

} // namespace kakeru::bench
