#pragma once
// What a player hears from libchime, as SDL's disk driver writes it: the raw
// samples sent to the device, silence included.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <gtest/gtest.h>

#include "chime_binding.h"
#include "wave_file.h"

namespace chime_test {

/* The samples without the silence before and after them: a device writes
   silence whenever it has nothing to play, so only the sound itself counts. */
Bytes Audible(const Bytes& samples);

/* Exactly the sound, with nothing before or after it but silence. */
::testing::AssertionResult HeardOnly(const Bytes& heard, const Bytes& sound);
/* The start of the sound, cut off before its end. */
::testing::AssertionResult HeardOnlyTheStartOf(const Bytes& heard, const Bytes& sound);
/* The first sound, cut off before its end, then the whole second sound. */
::testing::AssertionResult HeardCutOffThen(const Bytes& heard, const Bytes& first, const Bytes& second);
/* The whole first sound, then the whole second sound. */
::testing::AssertionResult HeardInTurn(const Bytes& heard, const Bytes& first, const Bytes& second);

/* The silence written after the last audible sample, in seconds: the disk
   driver writes in real time, so this is how long the device was fed after
   the sound had ended. */
double SecondsOfSilenceAtTheEnd(const Bytes& heard);

/* Waits until no audio device of SDL's is open in this process: each open
   device has a thread of its own. Gives up after a long while. */
bool WaitUntilNoDeviceIsOpen();

/* Waits until a thread of this process is held in opening a file, as a
   writer of a FIFO that no one reads is. Gives up after a long while. */
bool WaitUntilAThreadWaitsToOpenAFile();

/* The file SDL's disk driver writes to, named by SDL_DISKAUDIOFILE. Created
   afresh: a file left from an earlier run is removed. */
class DiskAudioFile {
public:
    DiskAudioFile();
    const std::filesystem::path& Path() const { return path_; }
    bool Exists() const;
    Bytes Heard() const;
    /* Waits until the end of the sound has reached the file, so it has been
       played out. Gives up after a long while, which then fails the test. */
    bool WaitUntilPlayed(const Bytes& sound) const;
    /* Waits until the first audible sample has reached the file, so a sound
       has started: on a busy machine the device may start late. */
    bool WaitUntilStarted() const;

private:
    std::filesystem::path path_;
};

/* libchime as KAKERU loads it, by name from the build's program folder. */
class LoadedChime {
public:
    LoadedChime();
    void P_PlayWave(std::int32_t n);
    bool IsBound() const { return binding_ && binding_->IsBound(); }
    std::string Errors() const { return errors_.str(); }
    kakeru::ChimeBinding& Binding() { return *binding_; }
    /* Unloads the library as KAKERU does at its end. Once a sound has been
       asked for, the library stays loaded all the same, and plays on. */
    void Unload() { binding_.reset(); }

private:
    std::ostringstream errors_;
    std::optional<kakeru::ChimeBinding> binding_;
};

/* Fails unless the test runs with this SDL audio driver, as ctest sets it. */
::testing::AssertionResult RunsWithAudioDriver(const char* driver);

} // namespace chime_test
