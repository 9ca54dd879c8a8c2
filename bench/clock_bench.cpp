// The game clock under load: over one whole game in KAKERU's own Form1,
// when each of the 30 ticks of Timer1 comes, against its ideal time of
// Space + k seconds, while another process keeps every core busy
// (--load-cores N: N of them; 0 leaves the machine as it is).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QKeyEvent>
#include <QTimer>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"
#include "form1_session.h"

using namespace kakeru;
using namespace kakeru::bench;
using namespace std::chrono_literals;

namespace {

constexpr auto kLoadSettles = 1s;
// Thirty ticks of one second, with ten seconds to spare.
constexpr auto kGameLimit = 40s;
constexpr auto kTick = std::chrono::milliseconds(kTickMilliseconds);

/* Notes the moment Form1 gets the Space that starts the game, and each
   moment Timer1's tick is delivered, before either is handled. */
class ClockWatch : public QObject {
public:
    // Qt calls an event filter before the watched object handles the event, so the times leave out
    // the handling itself.
    ClockWatch(Form1& form) : form_(form)
    {
        form.installEventFilter(this);
        form.timer1()->installEventFilter(this);
    }

    std::optional<Clock::time_point> spaceAt;
    std::vector<Clock::time_point> ticks;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first Space alone sets the start; a later one leaves spaceAt as it is.
        if (watched == &form_ && event->type() == QEvent::KeyPress && !spaceAt &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            spaceAt = Clock::now();
        else if (watched == form_.timer1() && event->type() == QEvent::Timer)
            ticks.push_back(Clock::now());
        // False passes the event on, so the game runs as it would unwatched.
        return false;
    }

private:
    Form1& form_;
};

} // namespace

int main(int argc, char* argv[])
{
    return RunForm1Benchmark("clock bench", argc, argv, [](const Options& options, Form1Session& session) {
        // Required even with --load-cores 0, because Text without a fallback throws when the
        // option is missing.
        const std::string load = options.Text("--load");
        const int cores = options.Number("--load-cores", static_cast<int>(std::thread::hardware_concurrency()));
        ClockWatch watch(session.form());
        std::optional<ChildProcess> busy;
        // With 0 cores busy stays empty, and the reset after the game does nothing.
        if (cores > 0)
            busy.emplace(std::vector<std::string>{load, std::to_string(cores)});
        // The condition does not come true, so this runs the event loop for the whole second while
        // the load gets going.
        session.RunUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(kLoadSettles));

        session.PostKey(kSpaceKey);
        // Form1's events, the ticks among them, are delivered inside this call.
        if (!session.RunUntil([&] { return session.variables().Phase == kResultPhase; }, kGameLimit))
            throw std::runtime_error("the game did not end");
        busy.reset();
        // The count must match exactly, since index k below stands for tick k + 1; a lost tick
        // would shift the ideal time of each one after it.
        if (watch.ticks.size() != kGameTicks || !watch.spaceAt)
            throw std::runtime_error("expected " + std::to_string(kGameTicks) + " ticks, saw " +
                                     std::to_string(watch.ticks.size()));

        const std::string loaded = ".loaded" + std::to_string(cores);
        Figure offsets{"clock.tick_offset" + loaded, "ms", {}};
        Figure worst{"clock.worst_tick_offset" + loaded, "ms", {}};
        for (std::size_t k = 0; k < watch.ticks.size(); ++k) {
            // For k = 0 the ideal is Space + 1 s, for k = 29 it is Space + 30 s. A tick at 1003.2
            // ms gives an offset of +3.2, an early one a negative offset.
            const Clock::time_point ideal = *watch.spaceAt + static_cast<int>(k + 1) * kTick;
            offsets.samples.push_back(MillisecondsBetween(ideal, watch.ticks[k]));
        }
        std::fprintf(stderr, "  tick offsets (ms):");
        for (double offset : offsets.samples)
            std::fprintf(stderr, " %+.2f", offset);
        std::fprintf(stderr, "\n");
        double worstOffset = 0;
        // The sign is dropped: offsets of -4 and +3 make the worst 4.
        for (double offset : offsets.samples)
            worstOffset = std::max(worstOffset, std::fabs(offset));
        worst.samples.push_back(worstOffset);
        Figure last{"clock.tick30_offset" + loaded, "ms", {offsets.samples.back()}};
        // The difference cancels a delay that all ticks share: +1.5 ms at the first and +4.0 ms at
        // the last give a drift of 2.5 ms.
        Figure drift{"clock.drift_tick1-30" + loaded, "ms", {offsets.samples.back() - offsets.samples.front()}};
        Print(offsets, "every tick within ±5 ms");
        Print(worst, "≤ 5 ms");
        Print(last, "within ±5 ms");
        Print(drift, "none");
        return EXIT_SUCCESS;
    });
}
