#pragma once
// How libchime reaches a sound device, with no SDL in it: which of SDL's
// audio drivers it tries and in what order, the buffer it asks each for, and
// how long it leaves alone a driver that prints a page of errors when it
// fails. sound_output.cpp carries it out with SDL, and the floor of the
// key-to-sound benchmark follows it too.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace chime {

/* The device buffer asked for with a driver, in frames. */
std::uint16_t DeviceBufferFrames(std::string_view driver);

/* What the environment says about where the sound goes. */
struct SoundDesktop {
    bool userNamedDriver = false; // SDL_AUDIODRIVER: only that is tried
    bool pipeWireListens = false; // a PipeWire server listens for this user
};

/* What the environment says, read through `variable` (nullptr when unset). */
using Environment = std::function<const char*(const char* variable)>;
SoundDesktop DesktopOf(const Environment& environment);

/* SDL's audio as the policy uses it, given by the code that calls SDL. */
class AudioDrivers {
public:
    /* Starts SDL's audio with `drivers` as SDL_AUDIODRIVER takes them, or
       with SDL's own choice for nullptr; false if it does not start. */
    virtual bool StartAudio(const char* drivers) = 0;
    /* The output devices the started driver lists, below 0 if it cannot tell. */
    virtual int OutputDevices() = 0;
    /* The name of the started driver. */
    virtual std::string_view CurrentDriver() = 0;
    /* Opens the device with this buffer; false if it does not open. */
    virtual bool OpenDevice(std::uint16_t bufferFrames) = 0;
    /* Stops SDL's audio, which closes the device. */
    virtual void StopAudio() = 0;

protected:
    ~AudioDrivers() = default;
};

/* Starts SDL's audio with the first driver that opens a device, and keeps
   the time of the last noisy failure until a device opens. */
class DeviceStarter {
public:
    using Clock = std::chrono::steady_clock;

    /* True when a device is open; SDL's audio is left stopped otherwise. */
    bool Start(AudioDrivers& audio, const SoundDesktop& desktop, Clock::time_point now);

private:
    std::optional<Clock::time_point> noisyFailedAt_;
};

} // namespace chime
