/*
 * Judges what was played by comparing raw 16-bit samples read back from the file that SDL's disk
 * driver writes. A test makes the DiskAudioFile before any sound, plays through LoadedChime, waits
 * for the samples to arrive, then passes Heard() to one of the checks. The checks compare sounds
 * after Audible has trimmed the silence around them, so a late start or a device left running does
 * not matter. The waits share one polling loop with a time limit, and two of them watch the
 * process's own threads through /proc instead of the file.
 */
#include "heard_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <sys/syscall.h>

#include "chime_search.h"

namespace chime_test {

namespace {

constexpr std::size_t kSampleBytes = 2;
// 128 bytes are 64 samples, about 6 ms at 11025 samples a second.
constexpr std::size_t kSoundEndBytes = 128; // the last audible samples, to recognise the end
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kLongestWait = std::chrono::seconds(15);
constexpr double kBytesPerSecond = 11025.0 * kSampleBytes;

// Reads two bytes from `at`, so `at` must lie on a sample boundary with a whole sample left;
// callers first round the size down to whole samples.
bool IsSilentSample(const Bytes& samples, std::size_t at)
{
    return samples[at] == 0 && samples[at + 1] == 0;
}

bool StartsWith(const Bytes& bytes, const Bytes& start)
{
    // The size is compared first because std::equal reads as many bytes from the second range as
    // the first one has.
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

bool EndsWith(const Bytes& bytes, const Bytes& end)
{
    return bytes.size() >= end.size() && std::equal(end.rbegin(), end.rend(), bytes.rbegin());
}

/* Splits what was heard at the start of the last sound: the audible part
   before it, or nothing if the heard samples do not end with that sound. */
std::optional<Bytes> HeardBefore(const Bytes& heard, const Bytes& lastSound)
{
    const Bytes audible = Audible(heard);
    const Bytes last = Audible(lastSound);
    // Every sequence ends with an empty one, so a last sound that is all silence is refused here
    // instead of matching anything.
    if (last.empty() || !EndsWith(audible, last))
        return std::nullopt;
    // Trimmed a second time to drop the gap between the sounds: with 100 bytes, a gap of 20 and a
    // last sound of 200, cutting 200 from 320 leaves 120, and trimming leaves the first 100.
    return Audible(Bytes(audible.begin(), audible.end() - static_cast<std::ptrdiff_t>(last.size())));
}

/* Looks until the condition holds, and gives up after a long while. */
template <typename Condition>
bool WaitUntil(Condition condition)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + kLongestWait;
    // The condition is tested before the clock, so one that already holds succeeds without a
    // sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

std::string Describe(const Bytes& heard)
{
    return std::to_string(heard.size()) + " bytes written, " + std::to_string(Audible(heard).size()) +
           " of them audible";
}

} // namespace

Bytes Audible(const Bytes& samples)
{
    std::size_t begin = 0;
    // An odd byte at the end, as in a file read in the middle of a write, is left out: 7 bytes
    // count as 6.
    std::size_t end = samples.size() - samples.size() % kSampleBytes;
    while (begin < end && IsSilentSample(samples, begin))
        begin += kSampleBytes;
    // If all samples are silent, `begin` has already reached `end`, and the result is empty.
    while (end > begin && IsSilentSample(samples, end - kSampleBytes))
        end -= kSampleBytes;
    return Bytes(samples.begin() + static_cast<std::ptrdiff_t>(begin),
                 samples.begin() + static_cast<std::ptrdiff_t>(end));
}

::testing::AssertionResult HeardOnly(const Bytes& heard, const Bytes& sound)
{
    // A silent expected sound fails, or hearing nothing would pass as hearing it.
    if (!Audible(sound).empty() && Audible(heard) == Audible(sound))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "heard something other than the sound alone: "
                                         << Describe(heard) << ", the sound has "
                                         << Audible(sound).size() << " audible bytes";
}

::testing::AssertionResult HeardOnlyTheStartOf(const Bytes& heard, const Bytes& sound)
{
    const Bytes audible = Audible(heard);
    if (audible.empty())
        return ::testing::AssertionFailure() << "the sound was never heard";
    // Tested before the prefix, since the whole sound is also a start of itself.
    if (audible.size() >= Audible(sound).size())
        return ::testing::AssertionFailure() << "the sound played to its end (" << audible.size()
                                             << " bytes) instead of being cut off";
    if (!StartsWith(Audible(sound), audible))
        return ::testing::AssertionFailure() << "heard something other than the start of the sound";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HeardCutOffThen(const Bytes& heard, const Bytes& first, const Bytes& second)
{
    const std::optional<Bytes> before = HeardBefore(heard, second);
    if (!before)
        return ::testing::AssertionFailure() << "does not end with the whole second sound: " << Describe(heard);
    return HeardOnlyTheStartOf(*before, first) << " (before the second sound)";
}

::testing::AssertionResult HeardInTurn(const Bytes& heard, const Bytes& first, const Bytes& second)
{
    const std::optional<Bytes> before = HeardBefore(heard, second);
    if (!before)
        return ::testing::AssertionFailure() << "does not end with the whole second sound: " << Describe(heard);
    if (*before != Audible(first))
        return ::testing::AssertionFailure() << "the first sound was not heard whole before it: "
                                             << before->size() << " of " << Audible(first).size()
                                             << " bytes";
    return ::testing::AssertionSuccess();
}

double SecondsOfSilenceAtTheEnd(const Bytes& heard)
{
    std::size_t end = heard.size() - heard.size() % kSampleBytes;
    std::size_t silent = 0;
    while (silent < end && IsSilentSample(heard, end - silent - kSampleBytes))
        silent += kSampleBytes;
    // 44100 silent bytes give 2 seconds; a file with no audible sample counts in full.
    return static_cast<double>(silent) / kBytesPerSecond;
}

namespace {

/* SDL names each device's thread SDLAudioP<n> (playback). */
bool SomeDeviceIsOpen()
{
    std::error_code ignored;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream comm(thread.path() / "comm");
        std::string name;
        // rfind from position 0 can match only at the start, so this is a prefix test. A thread
        // that ended after being listed gives no line and is passed over.
        if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0)
            return true;
    }
    return false;
}

/* A thread blocked in a system call shows the call's number first. */
bool SomeThreadOpensAFile()
{
    // The space closes the number, so that 257 would not match 2570.
    const std::string opening = std::to_string(SYS_openat) + " ";
    std::error_code ignored;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream call(thread.path() / "syscall");
        std::string line;
        if (std::getline(call, line) && line.rfind(opening, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

bool WaitUntilAThreadWaitsToOpenAFile()
{
    return WaitUntil(SomeThreadOpensAFile);
}

bool WaitUntilNoDeviceIsOpen()
{
    return WaitUntil([] { return !SomeDeviceIsOpen(); });
}

DiskAudioFile::DiskAudioFile()
{
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    // A path cannot be built from a null pointer; an unset variable becomes an empty path, for
    // which Exists() is false.
    path_ = file ? file : "";
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove(path_, ignored);
}

bool DiskAudioFile::Exists() const
{
    std::error_code ignored;
    return !path_.empty() && std::filesystem::exists(path_, ignored);
}

Bytes DiskAudioFile::Heard() const
{
    return ReadFileBytes(path_);
}

bool DiskAudioFile::WaitUntilPlayed(const Bytes& sound) const
{
    const Bytes audible = Audible(sound);
    const Bytes end(audible.end() - static_cast<std::ptrdiff_t>(std::min(kSoundEndBytes, audible.size())),
                    audible.end());
    // An empty tail would be found at once in any file, so a silent sound returns false without
    // waiting. The tail is searched for anywhere, because silence may already follow it.
    return !end.empty() && WaitUntil([&] {
        const Bytes heard = Heard();
        return std::search(heard.begin(), heard.end(), end.begin(), end.end()) != heard.end();
    });
}

bool DiskAudioFile::WaitUntilStarted() const
{
    return WaitUntil([this] { return !Audible(Heard()).empty(); });
}

LoadedChime::LoadedChime()
{
    binding_.emplace(kakeru::testing::OnlyIn({CHIME_LIBRARY_DIR}), errors_);
}

void LoadedChime::P_PlayWave(std::int32_t n)
{
    // Needs the binding, so it must not be called after Unload(), which empties it.
    binding_->P_PlayWave(n);
}

::testing::AssertionResult RunsWithAudioDriver(const char* driver)
{
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    // The whole value must match: a list of drivers that includes this one fails.
    if (chosen && std::strcmp(chosen, driver) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "this test needs SDL_AUDIODRIVER=" << driver
                                         << " (run it through ctest, which sets it)";
}

} // namespace chime_test
