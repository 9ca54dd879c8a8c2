#pragma once
// A program started by a benchmark, with the moment it was handed to exec.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kakeru::bench {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to);

class ChildProcess {
public:
    /* Starts argv[0] with the environment of this process plus extraEnvironment
       ("NAME=value"). Throws if the program cannot be run. */
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnvironment = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess(); // stops it

    pid_t Pid() const { return pid_; }
    /* Taken in the child just before execve, on the same clock as Clock. */
    Clock::time_point ExecAt() const { return execAt_; }
    /* SIGTERM, then SIGKILL if it has not gone within a second; waits for it. */
    void Stop();
    /* Waits until it ends by itself; true when it exited with status 0. */
    bool WaitForSuccess();

private:
    pid_t pid_ = -1;
    Clock::time_point execAt_;
};

} // namespace kakeru::bench
