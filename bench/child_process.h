#pragma once
// A program started by a benchmark, with the moment it was handed to exec,
// and, when asked for, a pipe to its standard input or from its output.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kakeru::bench {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to);

/* Which of the child's standard streams the parent holds the other end of. */
enum class ChildPipe { Neither, ToInput, FromOutput };

class ChildProcess {
public:
    /* Starts argv[0] (searched on PATH when it has no slash) with the
       environment of this process plus extraEnvironment ("NAME=value").
       Throws if the program cannot be run. */
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnvironment = {},
                          ChildPipe pipe = ChildPipe::Neither);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess(); // stops it

    pid_t Pid() const { return pid_; }
    /* Taken in the child just before exec, on the same clock as Clock. */
    Clock::time_point ExecAt() const { return execAt_; }
    /* This end of the pipe asked for: written to, or read from; -1 without one. */
    int PipeEnd() const { return pipeEnd_; }
    /* Closes this end: a child reading its input then sees its end. */
    void ClosePipe();
    /* SIGTERM, then SIGKILL if it has not gone within a second; waits for it. */
    void Stop();
    /* Waits until it ends by itself; true when it exited with status 0. */
    bool WaitForSuccess();

private:
    pid_t pid_ = -1;
    int pipeEnd_ = -1;
    Clock::time_point execAt_;
};

} // namespace kakeru::bench
