// Key to sound on a real sound server: from the XTest key press that
// completes a right answer in KAKERU to the first samples of its sound
// reaching the sink, beside a floor measured in the same run, a bare SDL
// program queuing the same WAV on the same server with the same buffer.
// Then KAKERU's CPU use on the result screen, after its last sound.
//
//   kakeru_sound_latency_bench --program KAKERU --floor kakeru_sound_floor
//       --wave WAVE01.wav --source SINK.monitor --server-pids "PID PID"
//       [--games 3] [--pace-ms 1200] [--answer-ms 24000] [--idle-ms 10000]
//
// --answer-ms: how long into each game answers are given (past 25 s, a
// question could time out before the game ends); --idle-ms 0 leaves out
// the result screen.
// At a pace of 1.2 s, answers find libchime's device still open, as in a
// game played at speed; at 2.5 s it has been closed after its quiet time
// and opens again, and the floor then opens its device for each sound too.
// Runs in the environment bench.sh sets up: an X server and a PipeWire.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "question_mirror.h"
#include "sink_monitor.h"
#include "x11_watch.h"

using namespace kakeru::bench;
using namespace std::chrono_literals;

namespace {

constexpr auto kWaitLimit = 10s;
constexpr auto kQuietBefore = 150ms;
constexpr auto kBetweenDigits = 50ms;
constexpr auto kGameEnd = 32s;
/* The sound (0.755 s) and libchime's quiet time (1 s). */
constexpr auto kFloorClosesAfter = 1800ms;
constexpr auto kStreamGone = 3s;

double TicksOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks;
}

double TicksOf(const std::vector<pid_t>& pids)
{
    double ticks = 0;
    for (pid_t pid : pids)
        ticks += TicksOf(pid);
    return ticks;
}

double MillisecondsFrom(Clock::time_point from, std::optional<Clock::time_point> to)
{
    if (!to)
        throw std::runtime_error("a sound never reached the sink");
    return MillisecondsBetween(from, *to);
}

/* Plays one game of right answers at the given pace; adds one latency per answer. */
struct IdleFigures {
    Figure kakeru{"KAKERU CPU on the result screen, after its last sound", "ticks/10 s", {}};
    Figure server{"sound server CPU meanwhile (pipewire + pipewire-pulse)", "ticks/10 s", {}};
};

struct Plan {
    std::chrono::milliseconds pace;
    std::chrono::milliseconds answering;
    std::chrono::milliseconds idle;
};

void PlayOneGame(X11Watch& x11, const std::string& source, const std::string& program, const Plan& plan,
                 const std::vector<pid_t>& servers, Figure& latency, IdleFigures& idle)
{
    ChildProcess kakeru({program});
    const auto painted = x11.WaitForPaint(kakeru::kWindowCaption, kWaitLimit);
    if (!painted)
        throw std::runtime_error("KAKERU's window did not show");
    x11.Focus(painted->window);
    QuestionMirror mirror;
    // Recording the monitor keeps the sink running, so it ends with the answers.
    std::optional<SinkMonitor> sink(std::in_place, source);
    x11.PressKey(x11.KeyCodeOf("space"));
    mirror.Press(kakeru::kSpaceKey);
    const Clock::time_point started = Clock::now();
    while (Clock::now() - started + plan.pace < plan.answering) {
        const Clock::time_point due = Clock::now() + plan.pace;
        if (!sink->WaitForQuiet(kQuietBefore, kWaitLimit))
            throw std::runtime_error("the sink never fell quiet");
        const int product = mirror.Product();
        const std::string tens(1, static_cast<char>('0' + product / 10)), ones(1, static_cast<char>('0' + product % 10));
        x11.PressKey(x11.KeyCodeOf(tens.c_str()));
        mirror.Press(static_cast<std::uint16_t>(kakeru::kDigit0Key + product / 10));
        std::this_thread::sleep_for(kBetweenDigits);
        sink->Arm();
        const Clock::time_point pressed = Clock::now();
        x11.PressKey(x11.KeyCodeOf(ones.c_str()));
        mirror.Press(static_cast<std::uint16_t>(kakeru::kDigit0Key + product % 10));
        latency.samples.push_back(MillisecondsFrom(pressed, sink->WaitForSound(kWaitLimit)));
        std::this_thread::sleep_until(due);
    }
    sink.reset();
    if (plan.idle == 0ms)
        return;
    // On the result screen, after the last sound: nothing plays and nothing should run.
    std::this_thread::sleep_until(started + kGameEnd);
    std::this_thread::sleep_for(kStreamGone);
    const double before = TicksOf(kakeru.Pid()), serverBefore = TicksOf(servers);
    std::this_thread::sleep_for(plan.idle);
    idle.kakeru.samples.push_back(TicksOf(kakeru.Pid()) - before);
    idle.server.samples.push_back(TicksOf(servers) - serverBefore);
    kakeru.Stop();
}

struct Floor {
    explicit Floor(const std::vector<std::string>& argv)
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("no pipe for the floor");
        pid = fork();
        if (pid == 0) {
            dup2(ends[0], STDIN_FILENO);
            close(ends[0]);
            close(ends[1]);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(ends[0]);
        commands = ends[1];
    }
    ~Floor()
    {
        close(commands);
        waitpid(pid, nullptr, 0);
    }
    void Say(const char* line) { (void)!write(commands, line, std::strlen(line)); }

    pid_t pid;
    int commands;
};

void MeasureFloor(const Options& options, const Plan& plan, bool reopen,
                  int sounds, Figure& latency, Figure& idle)
{
    std::vector<std::string> argv = {options.Text("--floor"), options.Text("--wave")};
    if (reopen)
        argv.push_back("reopen");
    Floor floor(argv);
    std::optional<SinkMonitor> sink(std::in_place, options.Text("--source"));
    for (int i = 0; i < sounds; ++i) {
        const Clock::time_point due = Clock::now() + plan.pace;
        if (!sink->WaitForQuiet(kQuietBefore, kWaitLimit))
            throw std::runtime_error("the sink never fell quiet");
        sink->Arm();
        const Clock::time_point asked = Clock::now();
        floor.Say("play\n");
        latency.samples.push_back(MillisecondsFrom(asked, sink->WaitForSound(kWaitLimit)));
        // Closed when libchime would close it, well before the next sound,
        // so that the next one does not wait for the close.
        if (reopen) {
            std::this_thread::sleep_until(asked + kFloorClosesAfter);
            floor.Say("close\n");
        }
        std::this_thread::sleep_until(due);
    }
    sink.reset();
    if (plan.idle == 0ms)
        return;
    std::this_thread::sleep_for(kStreamGone);
    const double before = TicksOf(floor.pid);
    std::this_thread::sleep_for(plan.idle);
    idle.samples.push_back(TicksOf(floor.pid) - before);
}

} // namespace

int main(int argc, char* argv[]) try {
    const Options options(argc, argv);
    const Plan plan{std::chrono::milliseconds(options.Number("--pace-ms", 1200)),
                    std::chrono::milliseconds(options.Number("--answer-ms", 24000)),
                    std::chrono::milliseconds(options.Number("--idle-ms", 10000))};
    const int games = options.Number("--games", 3);
    std::vector<pid_t> servers;
    std::istringstream serverPids(options.Text("--server-pids"));
    for (pid_t pid; serverPids >> pid;)
        servers.push_back(pid);
    const bool closedBetween = plan.pace >= 2s;
    const std::string how = closedBetween ? " (device closed between sounds)" : " (device open)";

    X11Watch x11;
    Figure latency{"key to sound" + how, "ms", {}};
    IdleFigures idle;
    for (int game = 0; game < games; ++game)
        PlayOneGame(x11, options.Text("--source"), options.Text("--program"), plan, servers, latency, idle);

    Figure floor{"floor: bare SDL queuing the same WAV" + how, "ms", {}};
    Figure floorIdle{"floor CPU after its last sound, device kept open", "ticks/10 s", {}};
    MeasureFloor(options, plan, closedBetween, static_cast<int>(latency.samples.size()), floor, floorIdle);

    Print(floor, {}, nullptr, 0.99);
    Print(latency, "≤ 1.1 × floor, median < 50 ms", &floor, 0.99);
    if (plan.idle > 0ms) {
        Print(idle.kakeru, "0");
        Print(idle.server);
        if (!closedBetween)
            Print(floorIdle);
    }
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "sound latency bench: %s\n", error.what());
    return EXIT_FAILURE;
}
