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

#include <array>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "answer_keys.h"
#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "process_usage.h"
#include "game_on_paper.h"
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

double MillisecondsFrom(Clock::time_point from, std::optional<Clock::time_point> to)
{
    if (!to)
        throw std::runtime_error("a sound never reached the sink");
    return MillisecondsBetween(from, *to);
}

/* The loop that both KAKERU and the floor are measured by: one sound every
   `pace`, while more() says so. Each waits until the sink has been quiet,
   then prepare(); the sink is armed, sound() asks for the sound, and the
   time from that call to the sound's first samples at the sink is added to
   `latency`. after(asked) runs before the pace is up. */
template <typename More, typename Prepare, typename Sound, typename After>
void MeasurePacedSounds(SinkMonitor& sink, std::chrono::milliseconds pace, Figure& latency, More more,
                        Prepare prepare, Sound sound, After after)
{
    while (more()) {
        const Clock::time_point due = Clock::now() + pace;
        if (!sink.WaitForQuiet(kQuietBefore, kWaitLimit))
            throw std::runtime_error("the sink never fell quiet");
        prepare();
        sink.Arm();
        const Clock::time_point asked = Clock::now();
        sound();
        latency.samples.push_back(MillisecondsFrom(asked, sink.WaitForSound(kWaitLimit)));
        after(asked);
        std::this_thread::sleep_until(due);
    }
}

struct IdleFigures {
    Figure kakeru{"KAKERU CPU on the result screen, after its last sound", "ticks/10 s", {}};
    Figure server{"sound server CPU meanwhile (pipewire + pipewire-pulse)", "ticks/10 s", {}};
};

struct Plan {
    std::chrono::milliseconds pace;
    std::chrono::milliseconds answering;
    std::chrono::milliseconds idle;
};

/* Types one digit key into KAKERU and into the mirror of its game. */
void PressDigit(X11Watch& x11, kakeru::testing::GameOnPaper<>& mirror, std::uint16_t key)
{
    const char name[] = {static_cast<char>(key), '\0'}; // a digit's key code is its character
    x11.PressKey(x11.KeyCodeOf(name));
    mirror.press(key);
}

/* Plays one game of right answers at the given pace; adds one latency per
   answer, then, unless the plan leaves it out, the CPU used on the result screen. */
void PlayOneGame(X11Watch& x11, const std::string& source, const std::string& program, const Plan& plan,
                 const std::vector<pid_t>& servers, Figure& latency, IdleFigures& idle)
{
    ChildProcess kakeru({program});
    const auto painted = x11.WaitForPaint(kakeru::kWindowCaption, kWaitLimit);
    if (!painted)
        throw std::runtime_error("KAKERU's window did not show");
    x11.Focus(painted->window);
    kakeru::testing::GameOnPaper<> mirror; // the game as KAKERU plays it
    // Recording the monitor keeps the sink running, so it ends with the answers.
    std::optional<SinkMonitor> sink(std::in_place, source);
    x11.PressKey(x11.KeyCodeOf("space"));
    mirror.press(kakeru::kSpaceKey);
    const Clock::time_point started = Clock::now();
    std::array<std::uint16_t, 2> keys{};
    MeasurePacedSounds(
        *sink, plan.pace, latency, [&] { return Clock::now() - started + plan.pace < plan.answering; },
        [&] {
            keys = kakeru::testing::AnswerKeys(mirror.product());
            PressDigit(x11, mirror, keys[0]);
            std::this_thread::sleep_for(kBetweenDigits);
        },
        [&] { PressDigit(x11, mirror, keys[1]); }, [](Clock::time_point) {});
    sink.reset();
    if (plan.idle == 0ms)
        return;
    // On the result screen, after the last sound: nothing plays and nothing should run.
    std::this_thread::sleep_until(started + kGameEnd);
    std::this_thread::sleep_for(kStreamGone);
    const double before = ProcessTicks({kakeru.Pid()}), serverBefore = ProcessTicks(servers);
    std::this_thread::sleep_for(plan.idle);
    idle.kakeru.samples.push_back(ProcessTicks({kakeru.Pid()}) - before);
    idle.server.samples.push_back(ProcessTicks(servers) - serverBefore);
    kakeru.Stop();
}

/* The floor, told on its input to play and to close its device. */
void Say(ChildProcess& floor, const std::string& line)
{
    if (write(floor.PipeEnd(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the floor stopped listening");
}

void MeasureFloor(const Options& options, const Plan& plan, bool reopen,
                  int sounds, Figure& latency, Figure& idle)
{
    std::vector<std::string> argv = {options.Text("--floor"), options.Text("--wave")};
    if (reopen)
        argv.push_back("reopen");
    ChildProcess floor(argv, {}, ChildPipe::ToInput);
    std::optional<SinkMonitor> sink(std::in_place, options.Text("--source"));
    int played = 0;
    MeasurePacedSounds(
        *sink, plan.pace, latency, [&] { return played < sounds; }, [] {},
        [&] {
            Say(floor, "play\n");
            ++played;
        },
        [&](Clock::time_point asked) {
            // Closed when libchime would close it, well before the next
            // sound, so that the next one does not wait for the close.
            if (reopen) {
                std::this_thread::sleep_until(asked + kFloorClosesAfter);
                Say(floor, "close\n");
            }
        });
    sink.reset();
    if (plan.idle > 0ms) {
        std::this_thread::sleep_for(kStreamGone);
        const double before = ProcessTicks({floor.Pid()});
        std::this_thread::sleep_for(plan.idle);
        idle.samples.push_back(ProcessTicks({floor.Pid()}) - before);
    }
    // Its input ended, the floor closes its device and ends.
    floor.ClosePipe();
    if (!floor.WaitForSuccess())
        throw std::runtime_error("the floor failed");
}

} // namespace

int main(int argc, char* argv[])
{
    return RunBenchmark("sound latency bench", argc, argv, [&](const Options& options) {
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
    });
}
