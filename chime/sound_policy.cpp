#include "sound_policy.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace chime {

namespace {

/* A new sound cuts the old one off within about a buffer, and a sound
   starts about that late; but the server must never run dry while the
   program waits to be scheduled. SDL's PipeWire driver asks for its buffer
   as its node's latency and is fed from the server's own thread, so the
   short buffer holds there. The PulseAudio protocol's stream, which SDL's
   PulseAudio and ALSA (through ALSA's pulse plugin) drivers use, holds only
   this buffer and is refilled by SDL's thread when the server asks, so it
   needs a longer one. How these were found is in docs/PERFORMANCE.md. */
struct DriverBuffer {
    std::string_view driver;
    std::uint16_t frames;
};
constexpr DriverBuffer kDriverBuffers[] = {
    {"pulseaudio", 512}, // 46 ms
    {"alsa", 512},
};
constexpr std::uint16_t kOtherDriversBuffer = 256; // 23 ms

/* The ways to start SDL's audio, in the order tried. */
struct DriverTry {
    const char* drivers;           // as SDL_AUDIODRIVER takes them; nullptr: SDL's own list
    bool onlyWherePipeWireListens;
    bool needsAListedDevice;       // it starts even where its server serves no sound card
    bool noisy;                    // prints on failure, so not tried at every sound
};
constexpr DriverTry kDriverOrder[] = {
    // SDL's list puts PipeWire after PulseAudio, which PipeWire serves too,
    // with a longer way to the sink.
    {"pipewire", true, true, false},
    // Fails quietly without a server.
    {"pulseaudio", false, false, false},
    // SDL's list as it stands ends with ALSA, whose library prints a page
    // of errors at every failed open when no device or server answers.
    {nullptr, false, false, true},
};
/* A noisy driver that failed is tried again only this long after, unless
   a device opens meanwhile. */
constexpr auto kNoisyRetry = std::chrono::seconds(30);

/* With SDL_AUDIODRIVER set, SDL's own choice is the user's. */
constexpr DriverTry kUsersChoice = {nullptr, false, false, false};

bool IsSet(const Environment& environment, const char* variable)
{
    const char* value = environment(variable);
    return value && *value;
}

} // namespace

std::uint16_t DeviceBufferFrames(std::string_view driver)
{
    for (const DriverBuffer& buffer : kDriverBuffers)
        if (buffer.driver == driver)
            return buffer.frames;
    return kOtherDriversBuffer;
}

SoundDesktop DesktopOf(const Environment& environment)
{
    SoundDesktop desktop;
    desktop.userNamedDriver = IsSet(environment, "SDL_AUDIODRIVER");
    // The socket is where PipeWire's client library would look for it.
    desktop.pipeWireListens = IsSet(environment, "PIPEWIRE_REMOTE");
    if (!desktop.pipeWireListens) {
        const char* folder = IsSet(environment, "PIPEWIRE_RUNTIME_DIR") ? environment("PIPEWIRE_RUNTIME_DIR")
                                                                         : environment("XDG_RUNTIME_DIR");
        std::error_code error;
        desktop.pipeWireListens =
            folder && *folder && std::filesystem::is_socket(std::filesystem::path(folder) / "pipewire-0", error);
    }
    return desktop;
}

bool DeviceStarter::Start(AudioDrivers& audio, const SoundDesktop& desktop, Clock::time_point now)
{
    const auto tryOne = [&](const DriverTry& driver) {
        if (driver.noisy)
            noisyFailedAt_ = now; // until a device opens
        if (!audio.StartAudio(driver.drivers))
            return false;
        if (driver.needsAListedDevice && audio.OutputDevices() <= 0) {
            audio.StopAudio();
            return false;
        }
        if (!audio.OpenDevice(DeviceBufferFrames(audio.CurrentDriver()))) {
            audio.StopAudio();
            return false;
        }
        noisyFailedAt_.reset();
        return true;
    };
    if (desktop.userNamedDriver)
        return tryOne(kUsersChoice);
    for (const DriverTry& driver : kDriverOrder) {
        if (driver.onlyWherePipeWireListens && !desktop.pipeWireListens)
            continue;
        if (driver.noisy && noisyFailedAt_ && now <= *noisyFailedAt_ + kNoisyRetry)
            continue;
        if (tryOne(driver))
            return true;
    }
    return false;
}

} // namespace chime
