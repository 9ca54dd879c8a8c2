// Preloaded into the sound benchmark's own process: notes the audio format
// SDL hands back when libchime opens its device, so that the buffer length
// can be read as opened without asking the library for it.

#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <dlfcn.h>

namespace {

/* libchime loads SDL privately, out of reach of RTLD_NEXT: ask for it by name. */
void* RealSdl(const char* name)
{
    static void* const sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return sdl ? dlsym(sdl, name) : nullptr;
}

void Note(const SDL_AudioSpec& spec)
{
    const char* path = std::getenv("KAKERU_SDL_OPEN_SPY_FILE");
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%u %d\n", static_cast<unsigned>(spec.samples), spec.freq);
        std::fclose(file);
    }
}

} // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int isCapture,
                                                 const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                                 int allowedChanges)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto open = reinterpret_cast<Open>(RealSdl("SDL_OpenAudioDevice"));
    // With no changes allowed SDL gives exactly what was asked for, obtained or not.
    SDL_AudioSpec seen{};
    const SDL_AudioDeviceID id = open(device, isCapture, desired, obtained ? obtained : &seen, allowedChanges);
    if (id != 0)
        Note(obtained ? *obtained : seen);
    return id;
}

extern "C" int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained)
{
    using Open = int (*)(SDL_AudioSpec*, SDL_AudioSpec*);
    static const auto open = reinterpret_cast<Open>(RealSdl("SDL_OpenAudio"));
    const int result = open(desired, obtained);
    if (result == 0)
        Note(obtained ? *obtained : *desired);
    return result;
}
