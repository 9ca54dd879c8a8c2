// The one place where libchime touches SDL.

#include "sound_output.h"

#include <SDL.h>

#include <vector>

namespace chime {

namespace {

/* The sounds' own format, so that nothing is converted on the way. */
constexpr int kSampleRate = 11025;
constexpr SDL_AudioFormat kSampleFormat = AUDIO_S16LSB;
constexpr Uint8 kChannels = 1;
/* 256 frames = 23 ms: a new sound cuts the old one off within this time. */
constexpr Uint16 kDeviceBufferFrames = 256;

bool HasDeviceFormat(const SDL_AudioSpec& spec)
{
    return spec.freq == kSampleRate && spec.format == kSampleFormat && spec.channels == kChannels;
}

/* The audio device, opened at the first sound and kept open for the run. */
class AudioDevice {
public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() { Close(); } // when the library is unloaded or the program ends

    void Play(const Uint8* samples, Uint32 length)
    {
        if (state_ == State::NotOpenedYet)
            Open();
        if (state_ != State::Open)
            return;
        SDL_ClearQueuedAudio(device_);
        if (SDL_QueueAudio(device_, samples, length) == 0)
            SDL_PauseAudioDevice(device_, 0);
    }

private:
    enum class State { NotOpenedYet, Open, Unavailable };

    /* Tried once: if there is no device the library stays silent, rather
       than paying for another failed start on every sound. */
    void Open()
    {
        state_ = State::Unavailable;
        sdlTouched_ = true;
        // A library must not take over the program's SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Close();
            return;
        }
        audioStarted_ = true;

        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = kSampleFormat;
        wanted.channels = kChannels;
        wanted.samples = kDeviceBufferFrames;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            Close();
            return;
        }
        state_ = State::Open;
    }

    void Close()
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (audioStarted_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        // SDL keeps hints and per-thread state until it is quit as a whole;
        // quit it too unless someone else in the program still uses it.
        if (sdlTouched_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
        sdlTouched_ = false;
    }

    State state_ = State::NotOpenedYet;
    bool sdlTouched_ = false;
    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
};

AudioDevice audioDevice;

/* The samples of one embedded WAV file, taken out of it once: parsing the
   file again on every sound costs more than queuing it. */
struct ParsedSound {
    const std::uint8_t* file;
    std::vector<Uint8> samples; // empty when the file is not in the device's format
};

std::vector<ParsedSound> parsedSounds;

const ParsedSound& Parsed(std::span<const std::uint8_t> waveFile)
{
    for (const ParsedSound& sound : parsedSounds)
        if (sound.file == waveFile.data())
            return sound;

    ParsedSound parsed{waveFile.data(), {}};
    SDL_RWops* source = SDL_RWFromConstMem(waveFile.data(), static_cast<int>(waveFile.size()));
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(source, 1, &spec, &samples, &length) != nullptr) {
        if (HasDeviceFormat(spec))
            parsed.samples.assign(samples, samples + length);
        SDL_FreeWAV(samples);
    }
    parsedSounds.push_back(std::move(parsed));
    return parsedSounds.back();
}

} // namespace

void PlayReplacing(std::span<const std::uint8_t> waveFile)
{
    const ParsedSound& sound = Parsed(waveFile);
    if (!sound.samples.empty())
        audioDevice.Play(sound.samples.data(), static_cast<Uint32>(sound.samples.size()));
}

} // namespace chime
