// The floor of the key-to-sound benchmark: a bare SDL program that plays
// the right-answer sound the way libchime does, on the same server through
// the same driver (with no SDL_AUDIODRIVER, SDL's PipeWire one where
// PipeWire listens, as libchime picks) with the same buffer, each time a
// line comes on stdin.
//
//   kakeru_sound_floor WAVE [reopen]
//
// Without "reopen" the device is opened once and kept open; with it, each
// "play" opens it and each "close" closes it, as libchime does after a quiet.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char* argv[])
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!std::getenv("SDL_AUDIODRIVER") && runtime &&
        std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0"))
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
    if (argc < 2 || SDL_Init(SDL_INIT_AUDIO) != 0)
        return 2;
    const bool reopen = argc > 2 && std::strcmp(argv[2], "reopen") == 0;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(argv[1], &spec, &samples, &length))
        return 2;
    SDL_AudioSpec wanted{};
    wanted.freq = 11025;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    // libchime's buffer for the driver
    const std::string driver = SDL_GetCurrentAudioDriver();
    wanted.samples = driver == "pulseaudio" || driver == "alsa" ? 384 : 256;
    const auto open = [&] { return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0); };
    SDL_AudioDeviceID device = reopen ? 0 : open();
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "close", 5) == 0) {
            if (device != 0)
                SDL_CloseAudioDevice(device);
            device = 0;
            continue;
        }
        if (device == 0)
            device = open();
        SDL_LockAudioDevice(device);
        SDL_ClearQueuedAudio(device);
        SDL_QueueAudio(device, samples, length);
        SDL_UnlockAudioDevice(device);
        SDL_PauseAudioDevice(device, 0);
    }
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_FreeWAV(samples);
    SDL_Quit();
    return 0;
}
