// How libchime reaches a sound device: the drivers it tries, the buffer it
// asks for, and when it tries a noisy driver again, against a stand-in for
// SDL's audio whose drivers start, list devices and open as a case says.

#include <gtest/gtest.h>

#include "sound_policy.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace chime_test {
namespace {

using namespace std::chrono_literals;
using chime::DeviceStarter;
using chime::SoundDesktop;

/* How a driver behaves on the machine of a case. */
struct DriverOnMachine {
    // These defaults describe a driver that works, so a case lists only the drivers that
    // misbehave.
    bool starts = true;
    int devices = 1; // as SDL lists them: below 0 when it cannot tell
    bool opens = true;
};

/* SDL's audio with the drivers of a case. SDL's own list, or the user's
   SDL_AUDIODRIVER, settles on `ownChoice`. */
class MachineAudio : public chime::AudioDrivers {
public:
    std::map<std::string, DriverOnMachine> drivers;
    std::string ownChoice = "alsa";
    std::vector<std::string> tried; // "list" for SDL's own choice
    std::string opened;             // the driver of the open device
    std::uint16_t openedFrames = 0;

    // A null name asks for SDL's own choice: it is recorded as "list" and resolved to ownChoice. A
    // driver that does not start leaves current_ empty, so another may be started without a stop
    // in between.
    bool StartAudio(const char* names) override
    {
        // A driver that started but had no device, or failed to open one, must be stopped before
        // the next is started.
        EXPECT_TRUE(current_.empty()) << "started again without a stop";
        tried.push_back(names ? names : "list");
        const std::string driver = names ? names : ownChoice;
        // The [] adds a working driver for a name the case left out, and that entry is what at()
        // finds in the calls that follow.
        if (!drivers[driver].starts)
            return false;
        current_ = driver;
        return true;
    }
    // With no driver started, current_ is empty and at() throws, so asking too early fails the
    // test.
    int OutputDevices() override { return drivers.at(current_).devices; }
    std::string_view CurrentDriver() override { return current_; }
    bool OpenDevice(std::uint16_t bufferFrames) override
    {
        if (!drivers.at(current_).opens)
            return false;
        opened = current_;
        openedFrames = bufferFrames;
        return true;
    }
    void StopAudio() override
    {
        current_.clear();
        opened.clear();
    }

    /* A quiet time: libchime closes its device and stops SDL's audio. */
    void Quiet()
    {
        StopAudio();
        // Clearing the record makes the next check see only the attempts of the next Start. The
        // drivers' behaviour is kept.
        tried.clear();
    }

private:
    std::string current_;
};

constexpr SoundDesktop kPipeWireDesktop{false, true};
constexpr SoundDesktop kNoPipeWire{false, false};
// PipeWire listens here too, so a case can show that the user's choice goes before it.
constexpr SoundDesktop kUserNamedDriver{true, true};

// Times are handed to Start as arguments, so thirty seconds pass in a test without any waiting.
const DeviceStarter::Clock::time_point kStart{};

TEST(SoundPolicy, EachDriverGetsItsBuffer)
{
    const std::map<std::string, std::uint16_t> kFrames = {
        {"pipewire", 256}, {"pulseaudio", 512}, {"alsa", 512},
        {"disk", 256},     {"dummy", 256},      {"sndio", 256},
    };
    for (const auto& [driver, frames] : kFrames)
        EXPECT_EQ(chime::DeviceBufferFrames(driver), frames) << driver;
}

TEST(SoundPolicy, TheFirstDriverThatOpensADeviceIsKeptWithItsBuffer)
{
    struct Case {
        const char* name;
        SoundDesktop desktop;
        std::map<std::string, DriverOnMachine> drivers;
        std::vector<std::string> tried;
        std::string opened;
        std::uint16_t frames;
    };
    // In the second row pipewire starts but lists 0 devices, so pulseaudio is tried next; it has
    // no entry, works by default and opens with 512 frames. Where "list" is tried, the expected
    // buffer is that of alsa, the driver it settles on.
    const Case kCases[] = {
        {"PipeWire desktop", kPipeWireDesktop, {}, {"pipewire"}, "pipewire", 256},
        {"PipeWire serving no sink beside a PulseAudio that has one",
         kPipeWireDesktop, {{"pipewire", {true, 0, true}}}, {"pipewire", "pulseaudio"}, "pulseaudio", 512},
        {"PipeWire that cannot list its sinks",
         kPipeWireDesktop, {{"pipewire", {true, -1, true}}}, {"pipewire", "pulseaudio"}, "pulseaudio", 512},
        {"PipeWire failing to open", kPipeWireDesktop, {{"pipewire", {true, 1, false}}},
         {"pipewire", "pulseaudio"}, "pulseaudio", 512},
        {"no PipeWire", kNoPipeWire, {}, {"pulseaudio"}, "pulseaudio", 512},
        {"ALSA with no server", kNoPipeWire, {{"pulseaudio", {false, 0, false}}},
         {"pulseaudio", "list"}, "alsa", 512},
        {"a PulseAudio whose device fails", kNoPipeWire, {{"pulseaudio", {true, 1, false}}},
         {"pulseaudio", "list"}, "alsa", 512},
        {"the user's driver", kUserNamedDriver, {}, {"list"}, "alsa", 512},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        MachineAudio audio;
        audio.drivers = testCase.drivers;
        // A new starter for each case, so that no failure remembered from one row affects the
        // next.
        DeviceStarter starter;
        EXPECT_TRUE(starter.Start(audio, testCase.desktop, kStart));
        EXPECT_EQ(audio.tried, testCase.tried);
        EXPECT_EQ(audio.opened, testCase.opened);
        EXPECT_EQ(audio.openedFrames, testCase.frames);
    }
}

TEST(SoundPolicy, TheUsersDriverIsTheOnlyOneTriedAndIsTriedAtEverySound)
{
    MachineAudio audio;
    audio.ownChoice = "disk";
    audio.drivers["disk"].opens = false;
    DeviceStarter starter;
    EXPECT_FALSE(starter.Start(audio, kUserNamedDriver, kStart));
    audio.Quiet();
    audio.drivers["disk"].opens = true;
    // One second after a failure is well inside the thirty seconds for which SDL's list is
    // otherwise left alone; a driver the user named is tried all the same.
    EXPECT_TRUE(starter.Start(audio, kUserNamedDriver, kStart + 1s));
    EXPECT_EQ(audio.tried, std::vector<std::string>{"list"});
    EXPECT_EQ(audio.opened, "disk");
    EXPECT_EQ(audio.openedFrames, 256);
}

TEST(SoundPolicy, WithNoDeviceAnywhereSDLsListIsLeftAloneForThirtySeconds)
{
    MachineAudio audio;
    audio.drivers["pulseaudio"].starts = false;
    // ALSA starts but cannot open, so the attempt through SDL's list fails at its last step, while
    // pulseaudio fails at its first.
    audio.drivers["alsa"].opens = false;
    DeviceStarter starter;
    EXPECT_FALSE(starter.Start(audio, kNoPipeWire, kStart));
    EXPECT_EQ(audio.tried, (std::vector<std::string>{"pulseaudio", "list"}));
    struct Retry {
        std::chrono::milliseconds after;
        std::vector<std::string> tried;
    };
    // The rows share one starter and must run in this order, with times counted from kStart. At
    // exactly 30 s the list is still left alone; 1 ms later it is tried, fails, and the wait
    // begins anew, so 59 s is only 28.999 s into the second wait.
    const Retry kRetries[] = {
        {1s, {"pulseaudio"}},
        {30s, {"pulseaudio"}},
        {30s + 1ms, {"pulseaudio", "list"}}, // and failing, left alone again
        {59s, {"pulseaudio"}},
    };
    for (const Retry& retry : kRetries) {
        audio.Quiet();
        EXPECT_FALSE(starter.Start(audio, kNoPipeWire, kStart + retry.after));
        EXPECT_EQ(audio.tried, retry.tried) << retry.after.count() << " ms";
    }
    // A server that has come up meanwhile is heard at once.
    audio.Quiet();
    audio.drivers["pulseaudio"].starts = true;
    // At 60 s the second wait still has 1 ms to run, so this success shows that the wait holds
    // back SDL's list and not pulseaudio.
    EXPECT_TRUE(starter.Start(audio, kNoPipeWire, kStart + 60s));
    EXPECT_EQ(audio.opened, "pulseaudio");
}

TEST(SoundPolicy, ADeviceOpenedThroughSDLsListOpensAgainAfterEveryQuietTime)
{
    // ALSA with no server: SDL's list is the way to the sound card.
    MachineAudio audio;
    audio.drivers["pulseaudio"].starts = false;
    DeviceStarter starter;
    // The gaps of two seconds are far shorter than the thirty-second wait: only a failure of SDL's
    // list starts that wait, not a success.
    for (const auto after : {0s, 2s, 4s, 40s}) {
        audio.Quiet();
        EXPECT_TRUE(starter.Start(audio, kNoPipeWire, kStart + after)) << after.count() << " s";
        EXPECT_EQ(audio.opened, "alsa") << after.count() << " s";
    }
}

TEST(SoundPolicy, PipeWireIsFoundByItsRemoteOrItsSocket)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        SoundDesktop desktop;
    };
    // An empty value counts as unset for both variables. The last row gives a folder in which no
    // socket can be found, so the folder's name alone is not enough.
    const Case kCases[] = {
        {"nothing set", {}, {false, false}},
        {"a remote named", {{"PIPEWIRE_REMOTE", "pipewire-1"}}, {false, true}},
        {"the user's driver", {{"SDL_AUDIODRIVER", "alsa"}}, {true, false}},
        {"empty values", {{"SDL_AUDIODRIVER", ""}, {"PIPEWIRE_REMOTE", ""}}, {false, false}},
        {"a runtime folder with no socket", {{"XDG_RUNTIME_DIR", "/nonexistent"}}, {false, false}},
    };
    for (const Case& testCase : kCases) {
        // Stands in for the process environment, with null for an unset variable, so the result
        // does not depend on the machine running the test. The pointers returned stay valid
        // because the case outlives the call.
        const SoundDesktop desktop = chime::DesktopOf([&](const char* variable) -> const char* {
            const auto found = testCase.environment.find(variable);
            return found == testCase.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(desktop.userNamedDriver, testCase.desktop.userNamedDriver) << testCase.name;
        EXPECT_EQ(desktop.pipeWireListens, testCase.desktop.pipeWireListens) << testCase.name;
    }
}

} // namespace
} // namespace chime_test
