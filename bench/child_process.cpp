/*
 * Forks and runs a program, with a close-on-exec pipe as the channel on which the child reports
 * its start. The child writes one report just before exec and a second if exec fails, so the
 * constructor ends with either a start time or an exception carrying the child's errno. After
 * that, pid_ says whether a child is left to wait for: Stop and WaitForSuccess set it to -1, which
 * turns a later Stop, the destructor's included, into a no-op.
 */
#include "child_process.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kakeru::bench {

namespace {

constexpr auto kGraceBeforeKill = std::chrono::seconds(1);
constexpr auto kReapPoll = std::chrono::milliseconds(5);

/* What the child tells the parent through the pipe: when it called exec,
   and, only if exec failed, why. */
struct ExecReport {
    timespec execAt;
    // Zero in the first report, errno in the second.
    int error;
};

// Runs in the forked child and leaves by exec or _exit; _exit skips the exit handlers and stdio
// buffers copied from the parent.
[[noreturn]] void RunChild(int reportFd, int streamFd, int streamNumber,
                           const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnvironment)
{
    // The copy made by dup2 stays open across exec, while the close-on-exec original goes away.
    if (streamFd >= 0 && dup2(streamFd, streamNumber) < 0)
        _exit(127);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // putenv keeps the pointer itself, so the strings must stay alive until exec.
    for (const std::string& assignment : extraEnvironment)
        putenv(const_cast<char*>(assignment.c_str()));

    ExecReport report{};
    clock_gettime(CLOCK_MONOTONIC, &report.execAt);
    if (write(reportFd, &report, sizeof report) != sizeof report)
        _exit(127);
    execvp(arguments[0], arguments.data());
    // Reached when execvp has failed, since on success it does not return.
    report.error = errno;
    [[maybe_unused]] ssize_t ignored = write(reportFd, &report, sizeof report);
    _exit(127);
}

Clock::time_point ToClock(const timespec& time)
{
    return Clock::time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

} // namespace

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnvironment, ChildPipe pipe)
{
    int pipeFds[2];
    int streamFds[2] = {-1, -1}; // read end, write end
    if (pipe2(pipeFds, O_CLOEXEC) != 0 ||
        (pipe != ChildPipe::Neither && pipe2(streamFds, O_CLOEXEC) != 0))
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // The child's end, and which of its streams it becomes.
    const bool toInput = pipe == ChildPipe::ToInput;
    const int childEnd = pipe == ChildPipe::Neither ? -1 : streamFds[toInput ? 0 : 1];
    pipeEnd_ = pipe == ChildPipe::Neither ? -1 : streamFds[toInput ? 1 : 0];
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        close(pipeFds[0]);
        RunChild(pipeFds[1], childEnd, toInput ? STDIN_FILENO : STDOUT_FILENO, argv, extraEnvironment);
    }
    // The parent must give up its own write end, or the second read below would block with no end
    // of file to see.
    close(pipeFds[1]);
    if (childEnd >= 0)
        close(childEnd);

    ExecReport report{};
    const bool reported = read(pipeFds[0], &report, sizeof report) == sizeof report;
    ExecReport failure{};
    // Blocks until exec closes the child's write end, which reads as 0 bytes, or until a failure
    // report comes.
    const bool failed = read(pipeFds[0], &failure, sizeof failure) == sizeof failure;
    close(pipeFds[0]);
    if (!reported || failed) {
        // The child is on its way out here; waiting for it leaves no zombie behind the exception.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        ClosePipe();
        throw std::runtime_error("cannot run " + argv.at(0) + ": " +
                                 std::strerror(failed ? failure.error : EIO));
    }
    execAt_ = ToClock(report.execAt);
}

ChildProcess::~ChildProcess()
{
    Stop();
    ClosePipe();
}

void ChildProcess::ClosePipe()
{
    if (pipeEnd_ >= 0)
        close(pipeEnd_);
    pipeEnd_ = -1;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    const Clock::time_point giveUp = Clock::now() + kGraceBeforeKill;
    // 0 means still running; the pid, or -1 on an error, ends the loop.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > giveUp) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kReapPoll);
    }
    pid_ = -1;
}

bool ChildProcess::WaitForSuccess()
{
    int status = 0;
    const bool waited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kakeru::bench
