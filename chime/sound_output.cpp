// The one place where libchime touches SDL.
//
// Sounds are played by a thread of the library's own, the player: the
// caller hands it the sound and returns. Opening and closing a device on a
// sound server blocks for tens of milliseconds, and a key press must never
// wait for that.
//
// SDL keeps an open device fed, with silence when nothing is queued and
// even when it is paused, so the server's stream runs and the sound card
// never sleeps. Only closing the device ends the stream; the player closes
// it after a short quiet time and opens it again for the next sound.

#include "sound_output.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace chime {

namespace {

using Clock = std::chrono::steady_clock;

/* The sounds' own format, so that nothing is converted on the way. */
constexpr int kSampleRate = 11025;
constexpr SDL_AudioFormat kSampleFormat = AUDIO_S16LSB;
constexpr Uint8 kChannels = 1;
constexpr int kBytesPerSecond = kSampleRate * 2 * kChannels;
/* 256 frames = 23 ms: a new sound cuts the old one off within this time. */
constexpr Uint16 kDeviceBufferFrames = 256;
/* How long the device stays open after a sound has ended: answers in a game
   come closer than this, so they find it open, and a stream left running
   stops well within two seconds of the last sound. */
constexpr auto kQuietTime = std::chrono::seconds(1);
/* A live device takes its first samples within a buffer or two; one that
   has taken none for this long has lost its server. */
constexpr auto kLongestStall = std::chrono::milliseconds(500);

bool HasDeviceFormat(const SDL_AudioSpec& spec)
{
    return spec.freq == kSampleRate && spec.format == kSampleFormat && spec.channels == kChannels;
}

Clock::duration PlayingTime(std::size_t bytes)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / kBytesPerSecond));
}

/* SDL's audio and its device. Starting and stopping SDL's audio loads and
   unloads the driver's libraries, so it is done on the caller's thread and
   at unload: unloading holds the dynamic loader's lock while it waits for
   the player thread to end, and a player thread waiting for that lock would
   never end. The player thread opens, feeds and closes the device. */
class AudioDevice {
public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() { Shutdown(); }

    /* On the caller's thread, while the player thread uses no SDL. Tried
       again at each sound after the device failed to open or lost its
       server: a sound server started, or started again, is heard from then
       on. */
    bool StartAudio()
    {
        if (audioStarted_ && !openFailed_)
            return true;
        StopAudio();
        openFailed_ = false;
        sdlTouched_ = true;
        // A library must not take over the program's SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return audioStarted_;
    }

    /* Cuts off what plays and starts the samples; false if there is no device. */
    bool Play(const std::vector<Uint8>& samples)
    {
        if (Lost())
            LoseDevice();
        if (device_ == 0 && !openFailed_)
            Open();
        if (device_ == 0)
            return false;
        // Locked, so that the device is never fed silence between the old
        // sound and the new one.
        SDL_LockAudioDevice(device_);
        SDL_ClearQueuedAudio(device_);
        const bool queued = SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size())) == 0;
        SDL_UnlockAudioDevice(device_);
        if (queued)
            SDL_PauseAudioDevice(device_, 0);
        queuedAt_ = Clock::now();
        queuedBytes_ = static_cast<Uint32>(samples.size());
        return queued;
    }

    /* Whether the device lost its server. Some drivers say so; with others
       the samples queued last just stay in the queue, not one taken. */
    bool Lost() const
    {
        if (device_ == 0)
            return false;
        return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED ||
               (Clock::now() > queuedAt_ + kLongestStall && SDL_GetQueuedAudioSize(device_) == queuedBytes_);
    }

    /* The device lost its server, so SDL's audio is to be started afresh
       before the next sound. */
    void LoseDevice()
    {
        Close();
        openFailed_ = true;
    }

    /* Whether samples still wait to be played: a device starved by a busy
       machine plays late, and is not closed before it has played them. */
    bool StillPlaying() const
    {
        return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0;
    }

    void Close()
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    /* When the library is unloaded or the program ends. */
    void Shutdown()
    {
        StopAudio();
        // SDL keeps hints and per-thread state until it is quit as a whole;
        // quit it too unless someone else in the program still uses it.
        if (sdlTouched_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
        sdlTouched_ = false;
    }

private:
    void Open()
    {
        if (!audioStarted_)
            return;
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = kSampleFormat;
        wanted.channels = kChannels;
        wanted.samples = kDeviceBufferFrames;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        // A driver that lost its server cannot open again until SDL's
        // audio is started afresh.
        openFailed_ = device_ == 0;
    }

    void StopAudio()
    {
        Close();
        if (audioStarted_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }

    bool sdlTouched_ = false;
    bool audioStarted_ = false;
    bool openFailed_ = false;
    SDL_AudioDeviceID device_ = 0;
    Clock::time_point queuedAt_; // when the last sound was queued
    Uint32 queuedBytes_ = 0;
};

/* The samples of one embedded WAV file, taken out of it once: parsing the
   file again on every sound costs more than queuing it. */
struct ParsedSound {
    const std::uint8_t* file;
    std::vector<Uint8> samples; // empty when the file is not in the device's format
};

/* The sounds played so far, kept by the player thread. */
class ParsedSounds {
public:
    const std::vector<Uint8>& SamplesOf(std::span<const std::uint8_t> waveFile)
    {
        for (const ParsedSound& sound : sounds_)
            if (sound.file == waveFile.data())
                return sound.samples;
        sounds_.push_back(Parse(waveFile));
        return sounds_.back().samples;
    }

private:
    static ParsedSound Parse(std::span<const std::uint8_t> waveFile)
    {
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
        return parsed;
    }

    std::vector<ParsedSound> sounds_;
};

/* The player thread, started at the first sound and ended when the library
   is unloaded or the program ends. The caller only leaves it the newest
   sound; one not yet started when a newer one comes is never heard, as it
   would have been cut off at once. */
class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    ~Player()
    {
        {
            std::lock_guard lock(mutex_);
            leaving_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        device_.Shutdown();
    }

    void Play(std::span<const std::uint8_t> waveFile)
    {
        {
            std::lock_guard lock(mutex_);
            // While the player thread works with SDL, its device is open,
            // so SDL's audio is running.
            if (!busy_ && !device_.StartAudio())
                return;
            if (!Started())
                return;
            next_ = waveFile;
        }
        wake_.notify_one();
    }

private:
    /* Without a thread there is no sound, and the program plays on. */
    bool Started()
    {
        if (!thread_.joinable() && !threadFailed_) {
            try {
                thread_ = std::thread(&Player::Run, this);
            } catch (const std::system_error&) {
                threadFailed_ = true;
            }
        }
        return thread_.joinable();
    }

    void Run()
    {
        ParsedSounds sounds;
        std::optional<Clock::time_point> closeAt;
        std::unique_lock lock(mutex_);
        const auto woken = [this] { return next_.has_value() || leaving_; };
        while (!leaving_) {
            if (closeAt)
                wake_.wait_until(lock, *closeAt, woken);
            else
                wake_.wait(lock, woken);
            if (leaving_)
                break;
            const std::optional<std::span<const std::uint8_t>> waveFile = std::exchange(next_, std::nullopt);
            if (!waveFile && Clock::now() < *closeAt)
                continue;
            busy_ = true;
            lock.unlock();
            closeAt = waveFile ? Start(sounds.SamplesOf(*waveFile), closeAt) : CloseWhenPlayed();
            lock.lock();
            busy_ = false;
        }
    }

    /* Returns when the device may be closed, if it is open. A file that
       holds no playable sound changes nothing. */
    std::optional<Clock::time_point> Start(const std::vector<Uint8>& samples, std::optional<Clock::time_point> closeAt)
    {
        if (samples.empty())
            return closeAt;
        if (!device_.Play(samples)) {
            device_.Close();
            return std::nullopt;
        }
        return Clock::now() + PlayingTime(samples.size()) + kQuietTime;
    }

    std::optional<Clock::time_point> CloseWhenPlayed()
    {
        if (device_.Lost()) {
            device_.LoseDevice();
            return std::nullopt;
        }
        if (device_.StillPlaying())
            return Clock::now() + kQuietTime;
        device_.Close();
        return std::nullopt;
    }

    AudioDevice device_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::span<const std::uint8_t>> next_;
    bool busy_ = false; // the player thread works with SDL
    bool leaving_ = false;
    bool threadFailed_ = false;
    std::thread thread_;
};

Player player;

} // namespace

void PlayReplacing(std::span<const std::uint8_t> waveFile)
{
    player.Play(waveFile);
}

} // namespace chime
