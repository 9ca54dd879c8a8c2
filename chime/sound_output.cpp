// The one place where libchime touches SDL.
//
// Sounds are played by a thread of the library's own, the player: the
// caller hands it the sound and returns. Starting SDL's audio, and opening
// and closing a device, talk to the sound server, and a server that hangs
// (stopped, swapping, busy) can keep them waiting for half a minute or for
// good. Only the player waits for that; a key press never does, and the
// sounds asked for meanwhile are dropped.
//
// SDL keeps an open device fed, with silence when nothing is queued and
// even when it is paused, so the server's stream runs and the sound card
// never sleeps. Only closing the device ends the stream; the player closes
// it after a short quiet time, and stops SDL's audio with it (a started
// driver keeps threads of its own: ALSA's looks for new cards every
// second), and starts both again for the next sound.

#include "sound_output.h"
#include "sound_policy.h"

#include <SDL.h>

#include "own_module.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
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
/* How long the device stays open after a sound has ended: answers in a game
   come closer than this, so they find it open, and a stream left running
   stops well within two seconds of the last sound. */
constexpr auto kQuietTime = std::chrono::seconds(1);
/* A live device takes its first samples within a buffer or two; one that
   has taken none for this long has lost its server. */
constexpr auto kLongestStall = std::chrono::milliseconds(500);
/* How long the end of the process waits for the player to close its
   device and stop SDL's audio. A player held up by a hung server is left
   as it is, so that the end of the program does not wait on the server. */
constexpr auto kLongestStopAtExit = std::chrono::seconds(2);

constexpr const char* kAppName = "KAKERU";
constexpr const char* kStreamRole = "game";

bool HasDeviceFormat(const SDL_AudioSpec& spec)
{
    return spec.freq == kSampleRate && spec.format == kSampleFormat && spec.channels == kChannels;
}

Clock::duration PlayingTime(std::size_t bytes)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / kBytesPerSecond));
}

/* The player's SDL audio and its device. Only the player thread touches
   them. */
class AudioDevice : private AudioDrivers {
public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /* Cuts off what plays and starts the samples; false if there is no
       device. Without one, SDL's audio is started first. */
    bool Play(const std::vector<Uint8>& samples)
    {
        if (Lost())
            Stop();
        if (device_ == 0)
            Start();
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

    /* Whether samples still wait to be played: a device starved by a busy
       machine plays late, and is not closed before it has played them. */
    bool StillPlaying() const
    {
        return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0;
    }

    /* Closes the device and stops SDL's audio, after a quiet time or when
       the device lost its server: started afresh for the next sound, a
       sound server started, or started again, is heard from then on. */
    void Stop()
    {
        Close();
        StopAudio();
    }

    /* When the player leaves, at the end of the process. */
    void Shutdown()
    {
        Stop();
        // SDL keeps hints and per-thread state until it is quit as a whole;
        // quit it too unless someone else in the program still uses it.
        if (sdlTouched_ && SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
        sdlTouched_ = false;
    }

private:
    /* Starts SDL's audio with the first driver that opens a device, by
       the policy of sound_policy.h. */
    void Start()
    {
        Stop();
        sdlTouched_ = true;
        // A library must not take over the program's SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppName);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kAppName);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kStreamRole);
        starter_.Start(*this, DesktopOf(std::getenv), Clock::now());
    }

    bool StartAudio(const char* drivers) override
    {
        if (drivers)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers, SDL_HINT_OVERRIDE);
        else
            SDL_ResetHint(SDL_HINT_AUDIODRIVER); // SDL_AUDIODRIVER, or SDL's list
        audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return audioStarted_;
    }

    int OutputDevices() override { return SDL_GetNumAudioDevices(0); }

    std::string_view CurrentDriver() override
    {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver ? driver : "";
    }

    bool OpenDevice(std::uint16_t bufferFrames) override
    {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = kSampleFormat;
        wanted.channels = kChannels;
        wanted.samples = bufferFrames;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        return device_ != 0;
    }

    void Close()
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    void StopAudio() override
    {
        Close();
        if (audioStarted_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }

    bool sdlTouched_ = false;
    bool audioStarted_ = false;
    DeviceStarter starter_;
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

/* The player thread, started at the first sound. The caller only leaves
   it the newest sound; one not yet started when a newer one comes is never
   heard, as it would have been cut off at once. The player never holds the
   lock while it works with SDL, so the caller never waits for it.

   A player may be held up in SDL by a hung server for as long as the
   server hangs, so it lives to the end of the process, and so does the
   library (KeepOwnModuleLoaded) and the player's own state (never
   destroyed): a server that wakes late finds the player's code and data
   where they were. Nothing waits for the player while the library is
   unloaded, since a thread needs the loader's lock held then in order to
   end (on Windows), and once the player runs the library is never
   unloaded anyway. Where the process ends through exit() with its threads
   still running (Linux), the player is stopped there, before the other
   libraries' destructors run: it closes its device and stops SDL's audio,
   and the end waits for that a bounded time. Where the system ends the
   other threads first (Windows' ExitProcess), the process ends around the
   player and its device. */
class Player;
Player& ThePlayer();

class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void StopAtExit()
    {
        std::unique_lock lock(mutex_);
        leaving_ = true;
        wake_.notify_one();
        ended_.wait_for(lock, kLongestStopAtExit, [this] { return left_; });
    }

    void Play(std::span<const std::uint8_t> waveFile)
    {
        {
            std::lock_guard lock(mutex_);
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
            threadFailed_ = !KeepOwnModuleLoaded();
            try {
                if (!threadFailed_)
                    thread_ = std::thread(&Player::Run, this);
            } catch (const std::system_error&) {
                threadFailed_ = true;
            }
#ifndef _WIN32
            if (thread_.joinable())
                std::atexit([] { ThePlayer().StopAtExit(); });
#endif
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
            lock.unlock();
            closeAt = waveFile ? Start(sounds.SamplesOf(*waveFile), closeAt) : CloseWhenPlayed();
            lock.lock();
        }
        lock.unlock();
        device_.Shutdown();
        // SDL keeps per-thread state (its error message) for threads it did
        // not start until they give it back.
        SDL_TLSCleanup();
        lock.lock();
        left_ = true;
        ended_.notify_one();
    }

    /* Returns when the device may be closed, if it is open. A file that
       holds no playable sound changes nothing. */
    std::optional<Clock::time_point> Start(const std::vector<Uint8>& samples, std::optional<Clock::time_point> closeAt)
    {
        if (samples.empty())
            return closeAt;
        if (!device_.Play(samples)) {
            device_.Stop();
            return std::nullopt;
        }
        return Clock::now() + PlayingTime(samples.size()) + kQuietTime;
    }

    std::optional<Clock::time_point> CloseWhenPlayed()
    {
        if (!device_.Lost() && device_.StillPlaying())
            return Clock::now() + kQuietTime;
        device_.Stop();
        return std::nullopt;
    }

    AudioDevice device_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::optional<std::span<const std::uint8_t>> next_;
    bool leaving_ = false;
    bool left_ = false; // the player has closed its device and stopped SDL
    bool threadFailed_ = false;
    std::thread thread_;
};

Player& ThePlayer()
{
    static Player* const player = new Player;
    return *player;
}

} // namespace

void PlayReplacing(std::span<const std::uint8_t> waveFile)
{
    ThePlayer().Play(waveFile);
}

} // namespace chime
