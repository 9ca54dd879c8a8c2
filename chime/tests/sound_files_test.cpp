// The two committed sound files: their exact format, and what they sound like.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "wave_file.h"

namespace chime_test {
namespace {

// Checks the two sound files on disk, first as bytes and then as sound. The table of cases feeds
// the parameterized tests, which parse each file's header field by field and then measure its peak
// and its fades. The helpers turn the data chunk into signed samples and reduce those to one
// figure, a peak level or a crossing rate. The last test compares the two sounds with each other,
// so it stands outside the table.
struct SoundFileCase {
    std::string name;
    std::uint32_t fileBytes;
    std::uint32_t dataBytes;
};

void PrintTo(const SoundFileCase& sound, std::ostream* out)
{
    *out << sound.name;
}

// Each file is 44 bytes longer than its data: 12 for the RIFF header, 24 for the fmt chunk and 8
// for the data chunk's header.
const SoundFileCase kSoundFiles[] = {
    {"WAVE01", 16684, 16640},
    {"WAVE02", 9276, 9232},
};

constexpr double kFullScale = 32768.0;
constexpr double kPeakDbfs = -3.0;
constexpr double kPeakToleranceDb = 0.5;
/* A sound that starts or stops faster than from silence to full scale in
   2 ms (22 samples) would click. */
constexpr std::size_t kShortestFadeSamples = 22;

std::vector<std::int16_t> Samples(const Bytes& data)
{
    std::vector<std::int16_t> samples(data.size() / 2);
    // Samples are stored low byte first: bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF gives 65535,
    // which the cast turns into -1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return samples;
}

double PeakDbfs(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    // Widening to int first lets -32768 have an absolute value, which 16 bits cannot hold.
    for (std::int16_t sample : samples)
        peak = std::max(peak, std::abs(int{sample}));
    // A peak of 23198 gives about -3.0. Pure silence gives minus infinity, which fails the
    // caller's tolerance check.
    return 20.0 * std::log10(peak / kFullScale);
}

/* Zero crossings per second: a plain measure of how high a sound is. */
double CrossingsPerSecond(const std::vector<std::int16_t>& samples, double sampleRate)
{
    int crossings = 0;
    // Zero counts as not negative, so -1, 0 is a crossing and 0, 1 is not. A plain tone crosses
    // twice per cycle: 440 Hz gives about 880.
    for (std::size_t i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings * sampleRate / static_cast<double>(samples.size());
}

class SoundFileFormat : public ::testing::TestWithParam<SoundFileCase> {};

TEST_P(SoundFileFormat, IsExactlyAFmtChunkOf16BytesAndADataChunkInTheSoundsFormat)
{
    const SoundFileCase& sound = GetParam();
    const Bytes file = ReadFileBytes(SoundFile(sound.name));
    ASSERT_EQ(file.size(), sound.fileBytes);
    const std::optional<WaveFile> wave = ParseWave(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->riffId, "RIFF");
    // The RIFF size leaves out its own eight bytes, the id and the size field.
    EXPECT_EQ(wave->riffSize, sound.fileBytes - 8);
    EXPECT_EQ(wave->waveId, "WAVE");
    EXPECT_EQ(wave->formatId, "fmt ");
    EXPECT_EQ(wave->formatSize, 16u);
    EXPECT_EQ(wave->formatTag, 1u);
    EXPECT_EQ(wave->channels, 1u);
    EXPECT_EQ(wave->samplesPerSecond, 11025u);
    EXPECT_EQ(wave->bytesPerSecond, 22050u);
    EXPECT_EQ(wave->blockAlign, 2u);
    EXPECT_EQ(wave->bitsPerSample, 16u);
    EXPECT_EQ(wave->dataId, "data");
    EXPECT_EQ(wave->dataSize, sound.dataBytes);
    EXPECT_EQ(wave->data.size(), sound.dataBytes); // nothing after the data chunk
}

TEST_P(SoundFileFormat, PeaksNearMinus3DbfsAndFadesInAndOutWithoutAClick)
{
    const std::vector<std::int16_t> samples = Samples(SoundSamples(GetParam().name));
    // Keeps the two fade windows from overlapping, and the index counted back from the end from
    // wrapping below zero.
    ASSERT_GT(samples.size(), 2 * kShortestFadeSamples);
    EXPECT_NEAR(PeakDbfs(samples), kPeakDbfs, kPeakToleranceDb);
    for (std::size_t i = 0; i < kShortestFadeSamples; ++i) {
        // The limit rises in a straight line from 0: the first and last samples must be exactly 0,
        // and at i = 11 up to 16384 is allowed.
        const double fastestFade = kFullScale * static_cast<double>(i) / kShortestFadeSamples;
        EXPECT_LE(std::abs(samples[i]), fastestFade) << "sample " << i;
        EXPECT_LE(std::abs(samples[samples.size() - 1 - i]), fastestFade) << "sample " << i << " from the end";
    }
}

INSTANTIATE_TEST_SUITE_P(CommittedSounds, SoundFileFormat, ::testing::ValuesIn(kSoundFiles),
                         [](const auto& info) { return info.param.name; });

TEST(CommittedSounds, TheRightAnswerSoundIsFarHigherThanTheWrongAnswerSound)
{
    constexpr double kSampleRate = 11025.0;
    constexpr double kAtLeastOctavesApart = 2.0;
    const double right = CrossingsPerSecond(Samples(SoundSamples("WAVE01")), kSampleRate);
    const double wrong = CrossingsPerSecond(Samples(SoundSamples("WAVE02")), kSampleRate);
    // Two octaves are a factor of four in crossing rate.
    EXPECT_GT(right, wrong * std::pow(2.0, kAtLeastOctavesApart));
}

} // namespace
} // namespace chime_test
