// The floor of the key-to-sound benchmark: a bare SDL program that plays
// the right-answer sound the way libchime does, on the same server through
// the same driver with the same buffer (libchime's policy, sound_policy.h),
// each time a line comes on stdin.
//
//   kakeru_sound_floor WAVE [reopen]
//
// Without "reopen" the device is opened once and kept open; with it, each
// "play" opens it and each "close" closes it, as libchime does after a quiet.

#include "sound_policy.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/* SDL's audio for libchime's policy, with one device. */
class FloorAudio : public chime::AudioDrivers {
public:
    SDL_AudioDeviceID device = 0;

    bool StartAudio(const char* drivers) override
    {
        if (drivers)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers, SDL_HINT_OVERRIDE);
        else
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    int OutputDevices() override { return SDL_GetNumAudioDevices(0); }
    std::string_view CurrentDriver() override
    {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver ? driver : "";
    }
    bool OpenDevice(std::uint16_t bufferFrames) override
    {
        wanted_.freq = 11025;
        wanted_.format = AUDIO_S16LSB;
        wanted_.channels = 1;
        wanted_.samples = bufferFrames;
        return Reopen();
    }
    void StopAudio() override
    {
        Close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    /* The device again, as it was first opened. */
    bool Reopen()
    {
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted_, nullptr, 0);
        return device != 0;
    }
    void Close()
    {
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
    }

private:
    SDL_AudioSpec wanted_{};
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const bool reopen = argc > 2 && std::strcmp(argv[2], "reopen") == 0;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(argv[1], &spec, &samples, &length))
        return 2;
    FloorAudio audio;
    chime::DeviceStarter starter;
    if (!starter.Start(audio, chime::DesktopOf(std::getenv), chime::DeviceStarter::Clock::now()))
        return 2;
    if (reopen)
        audio.Close();
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "close", 5) == 0) {
            audio.Close();
            continue;
        }
        if (audio.device == 0)
            audio.Reopen();
        SDL_LockAudioDevice(audio.device);
        SDL_ClearQueuedAudio(audio.device);
        SDL_QueueAudio(audio.device, samples, length);
        SDL_UnlockAudioDevice(audio.device);
        SDL_PauseAudioDevice(audio.device, 0);
    }
    audio.StopAudio();
    SDL_FreeWAV(samples);
    SDL_Quit();
    return 0;
}
