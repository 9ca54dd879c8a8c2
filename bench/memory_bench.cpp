// Memory as the system sees it: resident and proportional set size 2 s
// after start (program and floor, interleaved), then after each of a row
// of whole games played in one run of the program (none with --games 0,
// for a program that only the start is measured of). PSS splits shared pages
// among every process that maps them, so it moves with whatever else runs
// on the machine: it is shown, but only RSS is held against the floor.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "game_player.h"
#include "process_usage.h"
#include "x11_watch.h"

using namespace kakeru::bench;

namespace {

using namespace std::chrono_literals;

constexpr auto kPaintTimeout = 20s;
constexpr auto kSettledAfterStart = 2s;
constexpr double kKiBPerMiB = 1024;

struct StartedProgram {
    std::unique_ptr<ChildProcess> child;
    Window window;
};

StartedProgram Start(X11Watch& watch, const std::string& program, const std::string& title)
{
    auto child = std::make_unique<ChildProcess>(std::vector<std::string>{program});
    const std::optional<PaintedWindow> painted = watch.WaitForPaint(title, kPaintTimeout);
    if (!painted)
        throw std::runtime_error(program + " showed no window titled \"" + title + "\"");
    return {std::move(child), painted->window};
}

ProcessMemory SettledMemory(X11Watch& watch, const std::string& program, const std::string& title)
{
    StartedProgram started = Start(watch, program, title);
    std::this_thread::sleep_until(started.child->ExecAt() + kSettledAfterStart);
    return ReadProcessMemory(started.child->Pid());
}

struct MemoryFigures {
    Figure resident;
    Figure proportional;

    explicit MemoryFigures(const std::string& name)
        : resident{name + ".rss", "MiB", {}}, proportional{name + ".pss", "MiB", {}} {}

    void Add(const ProcessMemory& memory)
    {
        resident.samples.push_back(memory.residentMiB);
        proportional.samples.push_back(memory.proportionalMiB);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    return RunBenchmark("memory bench", argc, argv, [&](const Options& options) {
        const ProgramAndFloor programs(options);
        const int runs = options.Number("--runs", 5);
        const int games = options.Number("--games", 10);

        X11Watch watch;
        MemoryFigures floor("memory.floor.start");
        MemoryFigures start("memory.kakeru.start");
        for (int run = 0; run < runs; ++run) {
            start.Add(SettledMemory(watch, programs.program, programs.title));
            floor.Add(SettledMemory(watch, programs.floor, programs.title));
        }
        Print(floor.resident);
        Print(floor.proportional);
        Print(start.resident, "≤ 1.1 × floor", &floor.resident);
        Print(start.proportional);
        if (games == 0)
            return EXIT_SUCCESS;

        StartedProgram played = Start(watch, programs.program, programs.title);
        GamePlayer player(watch, played.window);
        MemoryFigures firstGame("memory.kakeru.game1");
        MemoryFigures lastGame("memory.kakeru.game" + std::to_string(games));
        Figure growth{"memory.kakeru.growth.game1-" + std::to_string(games), "KiB", {}};
        for (int game = 1; game <= games; ++game) {
            player.PlayOneGame();
            const ProcessMemory memory = ReadProcessMemory(played.child->Pid());
            std::fprintf(stderr, "  game %d: rss %.2f MiB, pss %.2f MiB\n", game, memory.residentMiB,
                         memory.proportionalMiB);
            if (game == 1)
                firstGame.Add(memory);
            if (game == games) {
                lastGame.Add(memory);
                growth.samples.push_back((memory.residentMiB - firstGame.resident.samples.front()) * kKiBPerMiB);
            }
            player.BackToTitle();
        }
        Print(firstGame.resident, "≤ 1.1 × floor", &floor.resident);
        Print(firstGame.proportional);
        if (games > 1) {
            Print(lastGame.resident, {}, &floor.resident);
            Print(lastGame.proportional);
        }
        Print(growth, "no growth");
        return EXIT_SUCCESS;
    });
}
