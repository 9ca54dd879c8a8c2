// Finds the game's sounds in a recording of what reached a sound server's
// sink, for the end-to-end tests that play through a real server.
//
//   kakeru_heard_sounds RECORDING WAVE01 WAVE02 [EXPECTED]
//
// RECORDING is raw 32-bit float little-endian stereo at the sounds' own rate
// (11025 Hz), as parec writes it: float, so that a level above full scale in
// the sink shows as such rather than being clipped by the recorder. The
// server resamples on the way in and out, so the sounds are found in the
// left channel by normalised cross-correlation of each sound's start, not
// byte for byte; the right one must hold the same. Prints one line per sound found, in order:
//   SOUND START_SECONDS MATCH GAIN
// and then checks that each sound is whole up to where the next one cuts it
// off (no dropouts: a gap of a block or two, which a busy machine's server
// makes now and then in any client's stream, is reported and passes) and
// that nothing clips. With EXPECTED (a string of sound
// numbers such as "1121"), the sounds found must be exactly those, in order.
// Exits 0 when every check holds, 3 when only dropouts were found, 1 when
// anything else is wrong, 2 on bad input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<float>;

constexpr int kSampleRate = 11025;
constexpr int kOnlyDropouts = 3;
/* 150 ms: long enough to hold the second note of the right-answer sound,
   so that its start is placed exactly and matches nowhere inside either
   sound. The bar is low enough that a short gap in it still leaves a
   match, and far above what the other sound or silence reaches. */
constexpr std::size_t kStartSamples = kSampleRate * 150 / 1000;
constexpr double kStartMatch = 0.6;
/* Two sounds never start closer together than this in a game. */
constexpr std::size_t kFewestSamplesApart = kSampleRate / 10;
/* A dropout shows as a stretch of the recording unlike the sound there. */
constexpr std::size_t kBlockSamples = kSampleRate / 100;
constexpr double kBlockMatch = 0.5;
/* How far a block may have moved from where the block before it was. */
constexpr std::ptrdiff_t kLargestShift = kSampleRate / 200; // 5 ms
/* A gap this short, a server's underrun on a busy machine, is reported but
   passes; a longer one, or silence where the sound should go on, fails. */
constexpr std::size_t kMostBlocksMissed = 2;
/* Blocks of the sound quieter than this (against its loudest block) are
   left out of the dropout check: they are mostly the server's noise. */
constexpr double kQuietBlock = 0.02;
/* The sink mixes in float: anything at or beyond full scale clips at the card. */
constexpr float kClipLevel = 1.0f;
constexpr std::size_t kChannels = 2;

std::optional<std::vector<char>> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

struct Recording {
    Samples left, right;
};

Recording FromFloatStereo(const std::vector<char>& bytes)
{
    const std::size_t frames = bytes.size() / (kChannels * sizeof(float));
    Recording recording{Samples(frames), Samples(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        std::memcpy(&recording.left[i], &bytes[i * kChannels * sizeof(float)], sizeof(float));
        std::memcpy(&recording.right[i], &bytes[(i * kChannels + 1) * sizeof(float)], sizeof(float));
    }
    return recording;
}

Samples FromS16(const char* bytes, std::size_t count)
{
    Samples samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<float>(static_cast<std::int16_t>(low | high << 8)) / 32768.0f;
    }
    return samples;
}

/* The samples of a RIFF WAVE file, found by its "data" chunk. */
std::optional<Samples> WaveSamples(const char* path)
{
    const auto file = ReadFile(path);
    if (!file || file->size() < 12)
        return std::nullopt;
    std::size_t at = 12;
    while (at + 8 <= file->size()) {
        const std::string id(file->data() + at, 4);
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i)
            size = size << 8 | static_cast<std::uint8_t>((*file)[at + 4 + static_cast<std::size_t>(i)]);
        if (id == "data" && at + 8 + size <= file->size())
            return FromS16(file->data() + at + 8, size / 2);
        at += 8 + size + size % 2;
    }
    return std::nullopt;
}

double Dot(const float* a, const float* b, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(a[i]) * b[i];
    return sum;
}

/* Normalised correlation of two stretches; 0 when either is silent. */
double Match(const float* a, const float* b, std::size_t count)
{
    const double energy = Dot(a, a, count) * Dot(b, b, count);
    return energy > 0 ? Dot(a, b, count) / std::sqrt(energy) : 0.0;
}

struct Sound {
    int number;
    Samples samples;
};

struct Found {
    int number;
    std::size_t start;
    double match;
    double gain;
};

/* Every place where a sound starts: the best match of its start, above the
   bar, and better than any other within the shortest gap between sounds. */
std::vector<Found> FindStarts(const Samples& recording, const std::vector<Sound>& sounds)
{
    std::vector<Found> candidates;
    if (recording.size() < kStartSamples)
        return candidates;
    for (const Sound& sound : sounds) {
        const float* start = sound.samples.data();
        const double startEnergy = Dot(start, start, kStartSamples);
        double windowEnergy = Dot(recording.data(), recording.data(), kStartSamples);
        for (std::size_t at = 0; at + kStartSamples <= recording.size(); ++at) {
            if (at > 0) {
                const double leaving = recording[at - 1], entering = recording[at + kStartSamples - 1];
                windowEnergy += entering * entering - leaving * leaving;
            }
            if (windowEnergy <= 1e-9)
                continue;
            const double dot = Dot(recording.data() + at, start, kStartSamples);
            const double match = dot / std::sqrt(windowEnergy * startEnergy);
            if (match >= kStartMatch)
                candidates.push_back({sound.number, at, match, dot / startEnergy});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Found& a, const Found& b) { return a.match > b.match; });
    std::vector<Found> kept;
    for (const Found& candidate : candidates) {
        const bool nearAKeptOne = std::any_of(kept.begin(), kept.end(), [&](const Found& k) {
            const std::size_t apart = k.start > candidate.start ? k.start - candidate.start : candidate.start - k.start;
            return apart < kFewestSamplesApart;
        });
        if (!nearAKeptOne)
            kept.push_back(candidate);
    }
    std::sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) { return a.start < b.start; });
    return kept;
}

/* Blocks of the sound, up to `length`, that the recording does not hold:
   silence or something else where the sound should be. */
/* The blocks of the sound, up to `length`, that the recording does not
   hold: silence or something else where the sound should be. A short gap
   delays the rest of the sound, so each block is looked for a little
   around where the block before it was found. */
std::vector<std::size_t> Dropouts(const Samples& recording, const Found& found, const Samples& sound,
                                  std::size_t length)
{
    double loudest = 0;
    for (std::size_t block = 0; block + kBlockSamples <= sound.size(); block += kBlockSamples)
        loudest = std::max(loudest, Dot(&sound[block], &sound[block], kBlockSamples));
    std::vector<std::size_t> missing;
    std::ptrdiff_t shift = 0;
    for (std::size_t block = 0; block + kBlockSamples <= length; block += kBlockSamples) {
        if (Dot(&sound[block], &sound[block], kBlockSamples) < kQuietBlock * loudest)
            continue;
        // Where the block before it was, if it is there: a tone matches
        // itself a period away too, and the place must not wander off.
        const auto matchAt = [&](std::ptrdiff_t lag) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(found.start + block) + lag;
            if (at < 0 || static_cast<std::size_t>(at) + kBlockSamples > recording.size())
                return 0.0;
            return Match(&recording[static_cast<std::size_t>(at)], &sound[block], kBlockSamples);
        };
        if (matchAt(shift) >= kBlockMatch)
            continue;
        double best = 0;
        std::ptrdiff_t bestShift = shift;
        for (std::ptrdiff_t lag = shift - kLargestShift; lag <= shift + kLargestShift; ++lag) {
            const double match = matchAt(lag);
            if (match > best) {
                best = match;
                bestShift = lag;
            }
        }
        if (best < kBlockMatch)
            missing.push_back(block);
        else
            shift = bestShift;
    }
    return missing;
}

const Sound& SoundNumbered(const std::vector<Sound>& sounds, int number)
{
    return *std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.number == number; });
}

bool CheckWhole(const Samples& recording, const std::vector<Found>& found, const std::vector<Sound>& sounds)
{
    bool whole = true;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Samples& sound = SoundNumbered(sounds, found[i].number).samples;
        std::size_t length = sound.size();
        // The next sound's start is found to within a block.
        if (i + 1 < found.size())
            length = std::min(length, found[i + 1].start - found[i].start - kBlockSamples);
        const auto missing = Dropouts(recording, found[i], sound, length);
        if (!missing.empty()) {
            const bool tooMany = missing.size() > kMostBlocksMissed;
            std::printf("%s: sound %d at %.3f s misses %zu of its 10 ms blocks, the first %.3f s in\n",
                        tooMany ? "dropout" : "short gap", found[i].number,
                        static_cast<double>(found[i].start) / kSampleRate, missing.size(),
                        static_cast<double>(missing.front()) / kSampleRate);
            whole = whole && !tooMany;
        }
    }
    return whole;
}

bool CheckNoClipping(const Recording& recording)
{
    const auto clips = [](float s) { return std::fabs(s) >= kClipLevel; };
    const auto clipped = std::count_if(recording.left.begin(), recording.left.end(), clips) +
                         std::count_if(recording.right.begin(), recording.right.end(), clips);
    if (clipped > 0)
        std::printf("clipping: %ld samples at full scale\n", static_cast<long>(clipped));
    return clipped == 0;
}

/* A mono sound is heard alike on both sides. */
bool CheckChannelsAlike(const Recording& recording)
{
    const double match = Match(recording.left.data(), recording.right.data(), recording.left.size());
    const double energy = Dot(recording.left.data(), recording.left.data(), recording.left.size());
    if (energy > 0 && match < kStartMatch) {
        std::printf("the two channels differ: match %.3f\n", match);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s RECORDING WAVE01 WAVE02 [EXPECTED]\n", argv[0]);
        return 2;
    }
    const auto bytes = ReadFile(argv[1]);
    const auto right = WaveSamples(argv[2]);
    const auto wrong = WaveSamples(argv[3]);
    if (!bytes || !right || !wrong || right->size() < kStartSamples || wrong->size() < kStartSamples) {
        std::fprintf(stderr, "%s: cannot read the recording or the sounds\n", argv[0]);
        return 2;
    }
    const Recording both = FromFloatStereo(*bytes);
    const Samples& recording = both.left;
    const std::vector<Sound> sounds = {{1, *right}, {2, *wrong}};

    const std::vector<Found> found = FindStarts(recording, sounds);
    std::string heard;
    for (const Found& f : found) {
        std::printf("%d %.4f %.3f %.2f\n", f.number, static_cast<double>(f.start) / kSampleRate, f.match, f.gain);
        heard += std::to_string(f.number);
    }
    std::printf("heard %zu sounds in %.1f s: %s\n", found.size(), static_cast<double>(recording.size()) / kSampleRate,
                heard.c_str());

    const bool whole = CheckWhole(recording, found, sounds);
    bool ok = CheckNoClipping(both);
    ok = CheckChannelsAlike(both) && ok;
    if (argc == 5 && heard != argv[4]) {
        std::printf("expected the sounds %s\n", argv[4]);
        ok = false;
    }
    if (!ok)
        return 1;
    return whole ? 0 : kOnlyDropouts;
}
