#pragma once
// KAKERU in this very process, wired as the program wires it: Form1 on the
// real X server, the game, and libchime through the binding. The
// benchmarks then watch its events from the inside.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include <QApplication>

#include "bench_options.h"
#include "chime_binding.h"
#include "program_with_sound.h"

namespace kakeru::bench {

class Form1Session {
public:
    /* Needs a QApplication. Returns once Form1 is shown and exposed. */
    explicit Form1Session(const std::filesystem::path& chimeFolder);

    Form1& form() { return program_.program.form1(); }
    const GameVariables& variables() const { return program_.game.Variables(); }

    /* A key press as the X11 platform reports it, posted to Form1 as the
       event loop would get it from the server. */
    void PostKey(std::uint16_t gameKeyCode);
    /* Runs the event loop until done() holds; false after the timeout. */
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    /* What the program sets up before it builds its windows. */
    struct ProgramSetUp {
        ProgramSetUp();
    };

    ProgramSetUp setUp_;
    testing::ProgramWith<ChimeBinding> program_;
};

/* The main() of a benchmark inside KAKERU: runs measure(options, session)
   in a Form1Session with libchime from --library-folder, as RunBenchmark. */
template <typename Measure>
int RunForm1Benchmark(const char* name, int argc, char* argv[], Measure measure)
{
    QApplication application(argc, argv);
    return RunBenchmark(name, argc, argv, [&](const Options& options) {
        Form1Session session(options.Text("--library-folder"));
        return measure(options, session);
    });
}

/* The X key code of the main keyboard's key for a game key code (X11 keycodes
   are the same on every layout). */
unsigned X11KeyCodeOf(std::uint16_t gameKeyCode);

} // namespace kakeru::bench
