#pragma once
// Watches a sway compositor, through its IPC socket, for the moment a
// program's first window appears: sway maps a Wayland window when its first
// frame arrives, so this is first paint as the compositor sees it.

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

#include "child_process.h"

namespace kakeru::bench {

class SwayWatch {
public:
    SwayWatch(); // the sway of $SWAYSOCK; throws when it cannot be reached
    SwayWatch(const SwayWatch&) = delete;
    SwayWatch& operator=(const SwayWatch&) = delete;
    ~SwayWatch();

    /* When the first window of `pid` was mapped, or nothing by the timeout. */
    std::optional<Clock::time_point> WaitForWindow(pid_t pid, std::chrono::milliseconds timeout);

private:
    struct Message {
        std::uint32_t type = 0;
        std::string payload;
    };

    void Send(std::uint32_t type, const std::string& payload);
    std::optional<Message> Receive(Clock::time_point deadline);
    bool ReadFully(char* data, std::size_t size, Clock::time_point deadline);

    int socket_ = -1;
};

} // namespace kakeru::bench
