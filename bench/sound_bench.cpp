// Sound as a player hears it: the first P_PlayWave through KAKERU's own
// binding (loading libchime by name and opening the device), later calls,
// and the length of the device's buffer as opened. Each first call needs a
// fresh process, so the benchmark runs itself once per sample.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench_options.h"
#include "child_process.h"
#include "chime_binding.h"
#include "chime_search.h"
#include "figure_report.h"

using namespace kakeru::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kLaterCalls = 100;
/* Calls in a game are seconds apart; this keeps them apart from the audio thread's own work. */
constexpr auto kBetweenLaterCalls = 10ms;
constexpr double kMicrosecondsPerMillisecond = 1000;
constexpr double kMillisecondsPerSecond = 1000;

double MillisecondsOf(void (*action)(kakeru::ChimeBinding&), kakeru::ChimeBinding& binding)
{
    const Clock::time_point before = Clock::now();
    action(binding);
    return MillisecondsBetween(before, Clock::now());
}

void PlayCorrect(kakeru::ChimeBinding& binding) { binding.P_PlayWave(kakeru::kCorrectSound); }
void PlayWrong(kakeru::ChimeBinding& binding) { binding.P_PlayWave(kakeru::kWrongSound); }

void RequireBound(const kakeru::ChimeBinding& binding)
{
    if (!binding.IsBound())
        throw std::runtime_error("libchime was not loaded");
}

/* In a fresh process: the first call, then later ones. Writes one number per line. */
void MeasureCalls(const fs::path& folder, std::ostream& out)
{
    kakeru::ChimeBinding binding(kakeru::testing::OnlyIn({folder}));
    out << MillisecondsOf(PlayCorrect, binding) << '\n';
    RequireBound(binding);
    for (int call = 0; call < kLaterCalls; ++call) {
        std::this_thread::sleep_for(kBetweenLaterCalls);
        out << MillisecondsOf(call % 2 ? PlayCorrect : PlayWrong, binding) << '\n';
    }
}

/* In a fresh process: the first call split into loading the library by
   itself, and the call that then only opens the device and plays. */
void MeasureFirstCallParts(const fs::path& folder, std::ostream& out)
{
    // Left loaded on purpose: the binding below holds the same library.
    auto& preloaded = *new kakeru::DynamicLibrary;
    const Clock::time_point before = Clock::now();
    if (!preloaded.OpenFile(folder / kakeru::DynamicLibrary::PlatformFileName(kakeru::kChimeLibraryName)))
        throw std::runtime_error(preloaded.LastError());
    out << MillisecondsBetween(before, Clock::now()) << '\n';
    kakeru::ChimeBinding binding(kakeru::testing::OnlyIn({folder}));
    out << MillisecondsOf(PlayCorrect, binding) << '\n';
    RequireBound(binding);
}

/* In a fresh process with the open spy preloaded: one call, so that the
   device is opened; the spy writes what SDL opened. libchime opens it on
   a thread of its own, so the library stays loaded until that is done. */
void MeasureBuffer(const fs::path& folder)
{
    kakeru::ChimeBinding binding(kakeru::testing::OnlyIn({folder}));
    PlayCorrect(binding);
    RequireBound(binding);
    const char* spied = std::getenv("KAKERU_SDL_OPEN_SPY_FILE");
    const Clock::time_point giveUpAt = Clock::now() + 10s;
    while (spied && !fs::exists(spied) && Clock::now() < giveUpAt)
        std::this_thread::sleep_for(10ms);
}

std::vector<double> ReadNumbers(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<double> numbers;
    for (double number; in >> number;)
        numbers.push_back(number);
    return numbers;
}

/* Runs this program once in the given mode and returns the numbers it wrote. */
std::vector<double> RunOnce(const std::string& self, const std::string& mode, const fs::path& folder,
                            const fs::path& scratch, std::vector<std::string> environment)
{
    const fs::path out = scratch / "numbers";
    fs::remove(out);
    ChildProcess child({self, "--mode", mode, "--library-folder", folder.string(), "--scratch",
                        scratch.string()},
                       std::move(environment));
    if (!child.WaitForSuccess())
        throw std::runtime_error("the " + mode + " run failed");
    return ReadNumbers(out);
}

int Measure(const Options& options)
{
    const std::string mode = options.Text("--mode");
    const fs::path folder = options.Text("--library-folder");
    const fs::path scratch = options.Text("--scratch");
    std::ofstream out(scratch / "numbers");
    if (mode == "calls")
        MeasureCalls(folder, out);
    else if (mode == "parts")
        MeasureFirstCallParts(folder, out);
    else if (mode == "buffer")
        MeasureBuffer(folder);
    else
        throw std::runtime_error("unknown mode " + mode);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char* argv[])
{
    return RunBenchmark("sound bench", argc, argv, [&](const Options& options) {
        if (!options.Text("--mode", "").empty())
            return Measure(options);

        const std::string self = fs::canonical("/proc/self/exe").string();
        const fs::path folder = options.Text("--library-folder");
        const int runs = options.Number("--runs", 10);
        const fs::path scratch = fs::temp_directory_path() / ("kakeru-sound-bench-" + std::to_string(getpid()));
        fs::create_directories(scratch);
        const std::vector<std::string> dummy{"SDL_AUDIODRIVER=dummy"};

        Figure first{"sound.first_call", "ms", {}};
        Figure load{"sound.first_call.load_library", "ms", {}};
        Figure open{"sound.first_call.open_and_play", "ms", {}};
        Figure later{"sound.later_call", "µs", {}};
        for (int run = 0; run < runs; ++run) {
            const std::vector<double> calls = RunOnce(self, "calls", folder, scratch, dummy);
            first.samples.push_back(calls.at(0));
            for (std::size_t call = 1; call < calls.size(); ++call)
                later.samples.push_back(calls[call] * kMicrosecondsPerMillisecond);
            const std::vector<double> parts = RunOnce(self, "parts", folder, scratch, dummy);
            load.samples.push_back(parts.at(0));
            open.samples.push_back(parts.at(1));
        }
        Figure buffer{"sound.device_buffer", "ms", {}};
        const std::string openSpy = options.Text("--open-spy", "");
        if (!openSpy.empty()) {
            const fs::path spied = scratch / "opened";
            RunOnce(self, "buffer", folder, scratch,
                    {"SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" + openSpy,
                     "KAKERU_SDL_OPEN_SPY_FILE=" + spied.string()});
            const std::vector<double> opened = ReadNumbers(spied); // frames per buffer, frames per second
            if (opened.size() != 2)
                throw std::runtime_error("libchime opened no audio device");
            buffer.samples.push_back(opened[0] / opened[1] * kMillisecondsPerSecond);
        }
        fs::remove_all(scratch);

        Print(first, "< 15 ms");
        Print(load);
        Print(open);
        Print(later, "< 50 µs", nullptr, 0.99);
        if (!buffer.samples.empty())
            Print(buffer, "≤ 25 ms");
        return EXIT_SUCCESS;
    });
}
