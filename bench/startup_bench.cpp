// Start-up as a player meets it: from exec of the program to the first
// paint of its mapped, titled window, against the floor, runs interleaved
// so that a noisy machine weighs on both alike.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "x11_watch.h"

using namespace kakeru::bench;

namespace {

constexpr auto kPaintTimeout = std::chrono::seconds(20);

/* One start of the program, in milliseconds from exec to first paint. */
double StartOnce(X11Watch& watch, const std::string& program, const std::string& title)
{
    ChildProcess child({program});
    const std::optional<PaintedWindow> painted = watch.WaitForPaint(title, kPaintTimeout);
    if (!painted)
        throw std::runtime_error(program + " showed no window titled \"" + title + "\"");
    return MillisecondsBetween(child.ExecAt(), painted->paintedAt);
}

} // namespace

int main(int argc, char* argv[])
{
    return RunBenchmark("startup bench", argc, argv, [&](const Options& options) {
        const ProgramAndFloor programs(options);
        const int runs = options.Number("--runs", 10);

        X11Watch watch;
        StartOnce(watch, programs.program, programs.title); // warms the page cache and the font cache
        StartOnce(watch, programs.floor, programs.title);

        Figure startup{"startup.kakeru", "ms", {}};
        Figure floor{"startup.floor", "ms", {}};
        for (int run = 0; run < runs; ++run) {
            startup.samples.push_back(StartOnce(watch, programs.program, programs.title));
            floor.samples.push_back(StartOnce(watch, programs.floor, programs.title));
        }
        Print(floor);
        Print(startup, "≤ 1.15 × floor and < 60 ms", &floor);
        return EXIT_SUCCESS;
    });
}
