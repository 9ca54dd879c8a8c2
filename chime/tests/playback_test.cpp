// libchime loaded by name as KAKERU loads it, heard through SDL's disk
// driver. Every test here runs in a process of its own (see CMakeLists.txt),
// because the library opens its device once per load.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "dynamic_library.h"
#include "heard_audio.h"

namespace chime_test {
namespace {

/* After the sound has been heard to start: well inside the right-answer
   sound (about 0.75 s), so a new call cuts it off. */
constexpr auto kWhileStillPlaying = std::chrono::milliseconds(150);
/* Long enough for a device to have opened and started if it were going to. */
constexpr auto kTimeToStartPlaying = std::chrono::milliseconds(200);

/* How long the old sound may go on after a new one is asked for: a device
   buffer or two. A device that takes far more than that at once cuts the
   old sound off late and starts the new one late. */
constexpr double kLongestCutOffSeconds = 0.060;
constexpr double kBytesPerSecond = 11025.0 * 2;

/* The longest a device may go on being fed after its sound has ended. */
constexpr double kMostSecondsFedAfterTheSound = 2.0;

constexpr std::int32_t kNumbersWithoutSound[] = {0, 3, 4, 5, 6, 7, 8, 9};
constexpr std::int32_t kNumbersOutOfRange[] = {-1, 10, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()};

/* Whether libchime is loaded in this process, whoever loaded it. */
bool StillLoaded()
{
    const auto file = std::filesystem::path(CHIME_LIBRARY_DIR) / kakeru::DynamicLibrary::PlatformFileName("chime");
    void* loaded = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded)
        ::dlclose(loaded);
    return loaded != nullptr;
}

/* Reads the FIFO until the whole sound has come through it; gives up after
   a long while. */
bool ReadUntilPlayed(int fifo, const Bytes& sound)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Bytes heard;
    std::array<std::uint8_t, 4096> buffer{};
    while (std::chrono::steady_clock::now() < giveUpAt) {
        pollfd readable{fifo, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        const ssize_t got = ::read(fifo, buffer.data(), buffer.size());
        if (got <= 0)
            return false;
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + got);
        if (HeardOnly(heard, sound))
            return true;
    }
    return false;
}

class DiskPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RunsWithAudioDriver("disk"));
        ASSERT_FALSE(disk.Path().empty()) << "SDL_DISKAUDIOFILE is not set";
    }

    /* Calls P_PlayWave, checking on the first call that the library was found. */
    void Play(std::int32_t n)
    {
        chime.P_PlayWave(n);
        ASSERT_TRUE(chime.IsBound()) << chime.Errors();
    }

    /* Plays n, and waits until its whole sound has been played out. */
    void PlayToTheEnd(std::int32_t n, const Bytes& sound)
    {
        Play(n);
        ASSERT_TRUE(disk.WaitUntilPlayed(sound));
    }

    /* Plays n to the end, and waits until the library has closed the device. */
    void PlayUntilTheDeviceCloses(std::int32_t n, const Bytes& sound)
    {
        PlayToTheEnd(n, sound);
        ASSERT_TRUE(WaitUntilNoDeviceIsOpen()) << "the device is still open";
    }

    /* Plays 1 and lets the right-answer sound get well under way; returns
       when the call had returned. */
    std::chrono::steady_clock::time_point StartTheRightAnswerSound()
    {
        Play(1);
        const auto called = std::chrono::steady_clock::now();
        EXPECT_TRUE(disk.WaitUntilStarted());
        std::this_thread::sleep_for(kWhileStillPlaying);
        return called;
    }

    /* All that is heard when n comes while the right-answer sound still
       plays, once n's sound has played out. */
    Bytes HeardWhenCutOffBy(std::int32_t n, const Bytes& sound)
    {
        StartTheRightAnswerSound();
        Play(n);
        EXPECT_TRUE(disk.WaitUntilPlayed(sound));
        chime.Unload();
        return disk.Heard();
    }

    /* Plays each number, and unloads once a sound would have started. */
    void PlayEachAndUnload(std::span<const std::int32_t> numbers)
    {
        for (std::int32_t n : numbers)
            Play(n);
        std::this_thread::sleep_for(kTimeToStartPlaying);
        chime.Unload();
    }

    void OnePlaysExactlyTheRightAnswerSound()
    {
        PlayToTheEnd(1, rightAnswer);
        chime.Unload();
        EXPECT_TRUE(HeardOnly(disk.Heard(), rightAnswer));
    }

    DiskAudioFile disk;
    LoadedChime chime;
    const Bytes rightAnswer = SoundSamples("WAVE01");
    const Bytes wrongAnswer = SoundSamples("WAVE02");
};

TEST_F(DiskPlayback, OnePlaysExactlyTheRightAnswerSound)
{
    OnePlaysExactlyTheRightAnswerSound();
}

TEST_F(DiskPlayback, TwoDuringTheRightAnswerSoundCutsItOffAndPlaysTheWrongAnswerSound)
{
    EXPECT_TRUE(HeardCutOffThen(HeardWhenCutOffBy(2, wrongAnswer), rightAnswer, wrongAnswer));
}

TEST_F(DiskPlayback, TheSameNumberAgainRestartsTheSound)
{
    EXPECT_TRUE(HeardCutOffThen(HeardWhenCutOffBy(1, rightAnswer), rightAnswer, rightAnswer));
}

/* Where the sound's first audible sample is, in bytes. */
std::size_t LeadingSilence(const Bytes& sound)
{
    const Bytes audible = Audible(sound);
    return static_cast<std::size_t>(std::search(sound.begin(), sound.end(), audible.begin(), audible.end()) -
                                    sound.begin());
}

/* The time between the two calls against the time between the two sounds
   as the device played them: the difference is how long the old sound went
   on after the new one was asked for. */
TEST_F(DiskPlayback, ANewSoundCutsTheOldOneOffWithinADeviceBufferOrTwo)
{
    const auto firstCalled = StartTheRightAnswerSound();
    Play(2);
    const std::chrono::duration<double> called = std::chrono::steady_clock::now() - firstCalled;
    ASSERT_TRUE(disk.WaitUntilPlayed(wrongAnswer));
    chime.Unload();
    const Bytes heard = disk.Heard();
    ASSERT_TRUE(HeardCutOffThen(heard, rightAnswer, wrongAnswer));

    const std::size_t firstStart = LeadingSilence(heard) - LeadingSilence(rightAnswer);
    const Bytes second = Audible(wrongAnswer);
    const auto secondAt = std::search(heard.begin(), heard.end(), second.begin(), second.end());
    const std::size_t secondStart = static_cast<std::size_t>(secondAt - heard.begin()) - LeadingSilence(wrongAnswer);
    const double played = static_cast<double>(secondStart - firstStart) / kBytesPerSecond;
    const double cutOff = played - called.count();
    std::printf("cut-off time: %.1f ms\n", cutOff * 1000);
    EXPECT_LT(cutOff, kLongestCutOffSeconds) << "the calls came " << called.count() << " s apart, the sounds "
                                             << played << " s";
}

/* A busy machine's server takes the samples late (here the disk driver
   writes a buffer only every 150 ms, at a third of the pace): the device
   stays open until all of the sound has played. */
TEST_F(DiskPlayback, AStarvedDeviceStillPlaysItsWholeSound)
{
    OnePlaysExactlyTheRightAnswerSound();
}

/* A device left open is fed silence for as long as it is open, which keeps
   a sound server's stream running; the library closes it soon after. */
TEST_F(DiskPlayback, AfterASoundHasEndedTheDeviceIsClosedWithinTwoSeconds)
{
    PlayUntilTheDeviceCloses(1, rightAnswer);
    const Bytes heard = disk.Heard();
    EXPECT_TRUE(HeardOnly(heard, rightAnswer));
    EXPECT_LT(SecondsOfSilenceAtTheEnd(heard), kMostSecondsFedAfterTheSound);
    chime.Unload();
}

/* The disk driver starts its file afresh whenever the device is opened. */
TEST_F(DiskPlayback, ASoundAfterTheDeviceWasClosedOpensItAgainAndPlaysInFull)
{
    PlayUntilTheDeviceCloses(1, rightAnswer);
    PlayUntilTheDeviceCloses(2, wrongAnswer);
    chime.Unload();
    EXPECT_TRUE(HeardOnly(disk.Heard(), wrongAnswer));
}

/* Sounds close together share one opening of the device, so a sound right
   after the end of another starts at once and both are heard whole. */
TEST_F(DiskPlayback, ASoundSoonAfterAnotherPlaysOnTheSameDevice)
{
    PlayToTheEnd(1, rightAnswer);
    PlayToTheEnd(2, wrongAnswer);
    chime.Unload();
    EXPECT_TRUE(HeardInTurn(disk.Heard(), rightAnswer, wrongAnswer));
}

TEST_F(DiskPlayback, NumbersOutOfRangeDoNotEvenOpenTheDevice)
{
    PlayEachAndUnload(kNumbersOutOfRange);
    EXPECT_FALSE(disk.Exists()) << "the disk driver was opened";
}

TEST_F(DiskPlayback, NumbersWithoutASoundPlayNothing)
{
    PlayEachAndUnload(kNumbersWithoutSound);
    EXPECT_TRUE(Audible(disk.Heard()).empty());
}

/* The library keeps itself loaded once its player runs: unloaded during a
   sound, it plays the sound to its end, and loaded again it is the same
   library, which plays on. */
TEST_F(DiskPlayback, UnloadingDuringASoundLeavesItLoadedAndPlayingOn)
{
    StartTheRightAnswerSound();
    chime.Unload();
    EXPECT_TRUE(StillLoaded());
    ASSERT_TRUE(disk.WaitUntilPlayed(rightAnswer));

    LoadedChime loadedAgain;
    loadedAgain.P_PlayWave(2);
    ASSERT_TRUE(loadedAgain.IsBound()) << loadedAgain.Errors();
    ASSERT_TRUE(disk.WaitUntilPlayed(wrongAnswer));
    EXPECT_TRUE(HeardInTurn(disk.Heard(), rightAnswer, wrongAnswer));
}

/* A player held up by a hung server (here SDL's disk driver opening a FIFO
   that no one reads yet) while the library is unloaded, and let go after
   that, goes on in code that is still there: it plays its sound, and the
   process ends cleanly (ctest sees the status). */
TEST_F(DiskPlayback, APlayerHeldUpInTheServerWhileUnloadedGoesOnWhenTheServerWakes)
{
    ASSERT_EQ(::mkfifo(disk.Path().c_str(), 0600), 0) << std::strerror(errno);
    Play(1);
    ASSERT_TRUE(WaitUntilAThreadWaitsToOpenAFile()) << "the player never opened the device";
    chime.Unload();
    EXPECT_TRUE(StillLoaded());

    // The server wakes: the FIFO is read, and stays open to the end.
    const int fifo = ::open(disk.Path().c_str(), O_RDONLY);
    ASSERT_GE(fifo, 0) << std::strerror(errno);
    EXPECT_TRUE(ReadUntilPlayed(fifo, rightAnswer));
}

/* With a device that plays into nothing, or with no usable device at all, the
   calls return and the program goes on; leaving while a sound plays is clean. */
void PlayEveryKindOfNumberAndLeaveMidSound(const char* driver)
{
    ASSERT_TRUE(RunsWithAudioDriver(driver));
    LoadedChime chime;
    for (int round = 0; round < 3; ++round)
        for (std::int32_t n : {1, 2, 1, 0, -1, 10, 2})
            chime.P_PlayWave(n);
    EXPECT_TRUE(chime.IsBound()) << chime.Errors();
    chime.Unload();
}

TEST(SilentPlayback, WithTheDummyDriverCallsReturnAndNothingBreaks)
{
    PlayEveryKindOfNumberAndLeaveMidSound("dummy");
}

TEST(SilentPlayback, WithNoUsableDriverCallsReturnAndNothingBreaks)
{
    PlayEveryKindOfNumberAndLeaveMidSound("nonexistent");
}

} // namespace
} // namespace chime_test
