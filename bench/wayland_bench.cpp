// Native Wayland as a player on such a desktop meets it, on the sway of
// $SWAYSOCK with Qt's Wayland plugin: start-up from exec to the window's
// first frame reaching the compositor, and memory 2 s after start, each
// against the floor on the same compositor, runs interleaved. The memory of
// each run is also split by what is mapped, to show what the graphics
// stack holds, and KAKERU is measured once more with Qt's EGL buffer
// integration left out, to show what that stack costs.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <thread>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "mapping_memory.h"
#include "process_usage.h"
#include "sway_watch.h"

using namespace kakeru::bench;

namespace {

using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 20s;
constexpr auto kSettledAfterStart = 2s;

// What KAKERU sets for itself on such a compositor (compositor_frames.h),
// and what undoes it.
const std::vector<std::string> kCompositorFrames = {"QT_WAYLAND_DISABLE_WINDOWDECORATION=1"};
const std::vector<std::string> kQtFrames = {"QT_WAYLAND_DISABLE_WINDOWDECORATION=0"};

struct Program {
    std::string path;
    std::vector<std::string> environment;
};

double StartOnce(SwayWatch& watch, const Program& program)
{
    ChildProcess child({program.path}, program.environment);
    const std::optional<Clock::time_point> shown = watch.WaitForWindow(child.Pid(), kWindowTimeout);
    if (!shown)
        throw std::runtime_error(program.path + " showed no window on sway");
    return MillisecondsBetween(child.ExecAt(), *shown);
}

struct Settled {
    ProcessMemory memory;
    std::map<std::string, double> byKind;
};

Settled SettledMemory(SwayWatch& watch, const Program& program)
{
    ChildProcess child({program.path}, program.environment);
    if (!watch.WaitForWindow(child.Pid(), kWindowTimeout))
        throw std::runtime_error(program.path + " showed no window on sway");
    std::this_thread::sleep_until(child.ExecAt() + kSettledAfterStart);
    return {ReadProcessMemory(child.Pid()), ResidentByKind(child.Pid())};
}

struct Memory {
    Figure resident;
    std::map<std::string, Figure> byKind;
    std::string name;

    explicit Memory(const std::string& who)
        : resident{"wayland.memory." + who + ".rss", "MiB", {}}, name(who) {}

    void Add(const Settled& settled)
    {
        resident.samples.push_back(settled.memory.residentMiB);
        for (const auto& [kind, mib] : settled.byKind) {
            auto figure = byKind.try_emplace(kind, Figure{"wayland.memory." + name + ".rss." + kind, "MiB", {}});
            figure.first->second.samples.push_back(mib);
        }
    }
};

} // namespace

int main(int argc, char* argv[])
{
    return RunBenchmark("wayland bench", argc, argv, [&](const Options& options) {
        const Program kakeru{options.Text("--program"), {}};
        const Program floorProgram{options.Text("--floor"), kCompositorFrames};
        const Program kakeruWithEgl{kakeru.path, kQtFrames};
        const int runs = options.Number("--runs", 10);
        const int memoryRuns = options.Number("--memory-runs", 3);

        SwayWatch watch;
        StartOnce(watch, kakeru); // warms the page cache and the font cache
        StartOnce(watch, floorProgram);
        StartOnce(watch, kakeruWithEgl);

        Figure startup{"wayland.startup.kakeru", "ms", {}};
        Figure floorStartup{"wayland.startup.floor", "ms", {}};
        Figure startupWithEgl{"wayland.startup.kakeru_with_qt_frames_and_egl", "ms", {}};
        for (int run = 0; run < runs; ++run) {
            startup.samples.push_back(StartOnce(watch, kakeru));
            floorStartup.samples.push_back(StartOnce(watch, floorProgram));
            startupWithEgl.samples.push_back(StartOnce(watch, kakeruWithEgl));
        }
        Print(floorStartup);
        Print(startup, "≤ 1.1 × floor, no slower than startup.kakeru on X11", &floorStartup);
        Print(startupWithEgl, {}, &floorStartup);

        Memory floor("floor"), program("kakeru"), withEgl("kakeru_with_qt_frames_and_egl");
        for (int run = 0; run < memoryRuns; ++run) {
            program.Add(SettledMemory(watch, kakeru));
            floor.Add(SettledMemory(watch, floorProgram));
            withEgl.Add(SettledMemory(watch, kakeruWithEgl));
        }
        Print(floor.resident);
        Print(program.resident, "≤ 1.1 × floor and ≤ 40 MiB", &floor.resident);
        Print(withEgl.resident, {}, &floor.resident);
        for (const Memory* measured : {&program, &withEgl})
            for (const auto& [kind, figure] : measured->byKind) {
                const auto floorKind = floor.byKind.find(kind);
                Print(figure, {}, floorKind == floor.byKind.end() ? nullptr : &floorKind->second);
            }
        for (const auto& [kind, figure] : floor.byKind)
            Print(figure);
        return EXIT_SUCCESS;
    });
}
