// Finds the game's sounds in a recording of what reached a sound server's
// sink (see heard_sounds.h).
//
// The server resamples on the way in and out, so the sounds are found in
// the left channel by normalised cross-correlation of each sound's start,
// not byte for byte; the right one must hold the same. Then each sound is
// checked to be whole, block by block, up to where the next one cuts it
// off, and nothing may clip.

#include "heard_sounds.h"

#include "wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kakeru::heard {

namespace {

/* 150 ms: long enough to hold the second note of the right-answer sound,
   so that its start is placed exactly and matches nowhere inside either
   sound. The bar is low enough that a short gap in it still leaves a
   match, and far above what the other sound or silence reaches. */
constexpr std::size_t kStartSamples = kSampleRate * 150 / 1000;
constexpr double kStartMatch = 0.6;
/* Two sounds never start closer together than this in a game. */
constexpr std::size_t kFewestSamplesApart = kSampleRate / 10;
/* A dropout shows as a stretch of the recording unlike the sound there. */
constexpr std::size_t kBlockSamples = kSampleRate * 4 / 1000;
constexpr double kBlockMatch = 0.5;
/* How far back from where the block before it was found a block may be. */
constexpr std::ptrdiff_t kLargestShift = kSampleRate / 200; // 5 ms
/* Within a sound the server's resampling moves nothing by more than this:
   a block that is not within it of where the one before it was is missing,
   and the rest of the sound is looked for again after it. A tone also
   matches itself a period away, which is how a hole could otherwise pass
   for a small move of the rest. */
constexpr std::ptrdiff_t kLargestJitter = 2; // samples
/* How far the rest of a sound may have moved after a gap: the server plays
   late what came late, the recorder drops what it could not take. */
constexpr std::size_t kLongestResync = kSampleRate * 120 / 1000;
constexpr double kResyncMatch = 0.8;
/* The start looked for again in pieces, for a start with a gap in it. */
constexpr std::size_t kStartPieces = 3;
constexpr std::size_t kPieceSamples = kStartSamples / kStartPieces;
constexpr double kPiecedStartMatch = 0.8;
/* How far each later piece may have moved: two periods, either way. Not
   farther, or the pieces of a sound found already would be found again
   from within it. */
constexpr std::size_t kPieceReach = kSampleRate * 50 / 1000;
/* The dropout rule. A hole of a few milliseconds in a chime is a click the
   player hears, so every gap is a dropout: with blocks of 4 ms, any hole
   of 8 ms or more holds a whole block. A test reports dropouts, rather
   than failing on them, only where it saw the machine itself stall longer
   than the hold it puts on the program. Beyond what any stall makes, a
   sound is broken: one gap longer than 70 ms, or gaps adding up to more
   than a quarter of it, as when a device stops under a sound; or more
   than 20 ms missing at its end (its device closed early, or silence
   slipped in before the sound that cuts it off). */
constexpr std::size_t kLongestGap = kSampleRate * 70 / 1000;
constexpr std::size_t kLongestGapAtTheEnd = kSampleRate * 20 / 1000;
constexpr std::size_t kMostMissedOutOf = 4;
/* Blocks of the sound quieter than this (against its loudest block) are
   left out of the dropout check: they are mostly the server's noise. */
constexpr double kQuietBlock = 0.005;
/* The sink mixes in float: anything at or beyond full scale clips at the card. */
constexpr float kClipLevel = 1.0f;
constexpr std::size_t kChannels = 2;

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

struct Found {
    int number;
    std::size_t start;
    double match;
    double gain;
};

/* Normalised correlation of the recording at every lag with `count`
   samples of the sound from `from` on; 0 where the recording is silent. */
std::vector<double> MatchesAtEveryLag(const Samples& recording, const float* from, std::size_t count)
{
    std::vector<double> matches;
    if (recording.size() < count)
        return matches;
    matches.resize(recording.size() - count + 1);
    const double soundEnergy = Dot(from, from, count);
    double windowEnergy = Dot(recording.data(), recording.data(), count);
    for (std::size_t at = 0; at < matches.size(); ++at) {
        if (at > 0) {
            const double leaving = recording[at - 1], entering = recording[at + count - 1];
            windowEnergy += entering * entering - leaving * leaving;
        }
        if (windowEnergy > 1e-9 && soundEnergy > 0)
            matches[at] = Dot(recording.data() + at, from, count) / std::sqrt(windowEnergy * soundEnergy);
    }
    return matches;
}

/* The best of `values` within `reach` either side of each place. */
std::vector<double> BestNearby(const std::vector<double>& values, std::size_t reach)
{
    std::vector<double> best(values.size());
    std::deque<std::size_t> window; // places whose values fall, the best first
    std::size_t next = 0;
    for (std::size_t at = 0; at < values.size(); ++at) {
        for (; next < values.size() && next <= at + reach; ++next) {
            while (!window.empty() && values[window.back()] <= values[next])
                window.pop_back();
            window.push_back(next);
        }
        while (window.front() + reach < at)
            window.pop_front();
        best[at] = values[window.front()];
    }
    return best;
}

/* Keeps the best of the candidates that lie no closer than the shortest
   gap between sounds to a better one, or to one already kept. */
void KeepApart(std::vector<Found> candidates, std::vector<Found>& kept)
{
    std::sort(candidates.begin(), candidates.end(), [](const Found& a, const Found& b) { return a.match > b.match; });
    for (const Found& candidate : candidates) {
        const bool nearAKeptOne = std::any_of(kept.begin(), kept.end(), [&](const Found& k) {
            const std::size_t apart = k.start > candidate.start ? k.start - candidate.start : candidate.start - k.start;
            return apart < kFewestSamplesApart;
        });
        if (!nearAKeptOne)
            kept.push_back(candidate);
    }
}

/* Every place where a sound starts: the best match of its start, above the
   bar, and better than any other within the shortest gap between sounds.
   A short gap in a sound's first 150 ms moves the rest of them, so a start
   that does not match whole is looked for again piece by piece, each piece
   allowed to have moved as far as a few of the server's gaps would move it.
   Those places only add sounds the whole match missed: the whole match
   places a sound exactly, a piece may place it a period of a tone off. */
std::vector<Found> FindStarts(const Samples& recording, const std::vector<Sound>& sounds)
{
    std::vector<Found> whole, pieced;
    for (const Sound& sound : sounds) {
        const std::vector<double> matches = MatchesAtEveryLag(recording, sound.samples.data(), kStartSamples);
        const double startEnergy = Dot(sound.samples.data(), sound.samples.data(), kStartSamples);
        for (std::size_t at = 0; at < matches.size(); ++at)
            if (matches[at] >= kStartMatch)
                whole.push_back({sound.number, at,  matches[at],
                                 Dot(recording.data() + at, sound.samples.data(), kStartSamples) / startEnergy});
        std::vector<std::vector<double>> pieces;
        for (std::size_t piece = 0; piece < kStartPieces; ++piece) {
            auto pieceMatches = MatchesAtEveryLag(recording, sound.samples.data() + piece * kPieceSamples, kPieceSamples);
            pieces.push_back(piece == 0 ? std::move(pieceMatches) : BestNearby(pieceMatches, kPieceReach));
        }
        for (std::size_t at = 0; at < matches.size(); ++at) {
            double total = 0, worst = 1;
            for (std::size_t piece = 0; piece < kStartPieces; ++piece) {
                const std::size_t place = at + piece * kPieceSamples;
                const double match = place < pieces[piece].size() ? pieces[piece][place] : 0.0;
                total += match;
                worst = std::min(worst, match);
            }
            const double match = total / kStartPieces;
            if (match >= kPiecedStartMatch && worst >= kBlockMatch)
                pieced.push_back({sound.number, at, match,
                                  Dot(recording.data() + at, sound.samples.data(), kPieceSamples) /
                                      Dot(sound.samples.data(), sound.samples.data(), kPieceSamples)});
        }
    }
    std::vector<Found> kept;
    KeepApart(std::move(whole), kept);
    KeepApart(std::move(pieced), kept);
    std::sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) { return a.start < b.start; });
    return kept;
}

/* A stretch of a sound that the recording does not hold: silence or
   something else where the sound should be. */
struct Gap {
    std::size_t from;    // samples into the sound
    std::size_t samples; // how long: the blocks missed in a row, or, if
                         // longer, how far the rest of the sound moved
    bool atTheEnd;       // the sound is not heard again after it
};

/* The gaps in the sound, up to `length` samples of it. A gap delays the
   rest of the sound (the server plays what comes late) or brings it
   forward (the recorder dropped what it could not take), so each block is
   looked for a little around where the block before it was found, and
   after a missed block farther. The recording is searched only before
   `end`, where the next sound starts. */
std::vector<Gap> Gaps(const Samples& recording, const Found& found, const Samples& sound, std::size_t length,
                      std::size_t end)
{
    double loudest = 0;
    for (std::size_t block = 0; block + kBlockSamples <= sound.size(); block += kBlockSamples)
        loudest = std::max(loudest, Dot(&sound[block], &sound[block], kBlockSamples));
    std::vector<Gap> gaps;
    std::ptrdiff_t shift = 0;
    std::ptrdiff_t heardUpTo = static_cast<std::ptrdiff_t>(found.start); // the end of the last block found
    bool inAGap = false;
    for (std::size_t block = 0; block + kBlockSamples <= length; block += kBlockSamples) {
        if (Dot(&sound[block], &sound[block], kBlockSamples) < kQuietBlock * loudest)
            continue;
        const auto matchOfBlockAt = [&](std::size_t which, std::ptrdiff_t lag) {
            if (which + kBlockSamples > length)
                return 1.0; // past the end: nothing to contradict
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(found.start + which) + lag;
            // Never back into what an earlier block was found in: a tone
            // is found again a period away, and silence must stay a gap.
            if (at < 0 || at < heardUpTo - kLargestShift ||
                static_cast<std::size_t>(at) + kBlockSamples > std::min(end, recording.size()))
                return 0.0;
            return Match(&recording[static_cast<std::size_t>(at)], &sound[which], kBlockSamples);
        };
        const auto matchAt = [&](std::ptrdiff_t lag) { return matchOfBlockAt(block, lag); };
        const auto bestWithin = [&](std::ptrdiff_t reach) {
            double best = 0;
            std::ptrdiff_t bestShift = shift;
            for (std::ptrdiff_t lag = shift - reach; lag <= shift + reach; ++lag) {
                const double match = matchAt(lag);
                if (match > best) {
                    best = match;
                    bestShift = lag;
                }
            }
            return std::pair{best, bestShift};
        };
        // After a gap, the nearest place where the block is clearly there,
        // and the next one too: a tone matches itself a period away, and a
        // block half in the gap may match nowhere but there.
        const auto nearestWithin = [&](std::ptrdiff_t reach) {
            for (std::ptrdiff_t distance = 0; distance <= reach; ++distance)
                for (const std::ptrdiff_t lag : {shift + distance, shift - distance})
                    if (const double match = matchAt(lag);
                        match >= kResyncMatch && matchOfBlockAt(block + kBlockSamples, lag) >= kResyncMatch)
                        return std::pair{match, lag};
            return std::pair{0.0, shift};
        };
        // Where the block before it was, if it is there: a tone matches
        // itself a period away too, and the place must not wander off.
        const auto heard = [&] {
            heardUpTo = static_cast<std::ptrdiff_t>(found.start + block + kBlockSamples) + shift;
            inAGap = false;
        };
        if (matchAt(shift) >= kBlockMatch) {
            heard();
            continue;
        }
        // Outside a gap the place may only drift; a block not found there
        // starts a gap, and the place is looked for again after it, the
        // nearest first.
        auto [best, bestShift] = bestWithin(kLargestJitter);
        if (best < kBlockMatch && inAGap)
            std::tie(best, bestShift) = nearestWithin(static_cast<std::ptrdiff_t>(kLongestResync));
        if (best >= kBlockMatch) {
            if (inAGap)
                gaps.back().samples =
                    std::max(gaps.back().samples, static_cast<std::size_t>(std::abs(bestShift - shift)));
            shift = bestShift;
            heard();
            continue;
        }
        if (inAGap)
            gaps.back().samples += kBlockSamples;
        else
            gaps.push_back({block, kBlockSamples, false});
        inAGap = true;
    }
    if (inAGap)
        gaps.back().atTheEnd = true;
    return gaps;
}

const Sound& SoundNumbered(const std::vector<Sound>& sounds, int number)
{
    return *std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.number == number; });
}

/* Whether the gaps in a sound are still what a stalled machine makes. */
bool GapsPass(const std::vector<Gap>& gaps, std::size_t checkedSamples)
{
    std::size_t missed = 0;
    for (const Gap& gap : gaps) {
        if (gap.samples > kLongestGap || (gap.atTheEnd && gap.samples > kLongestGapAtTheEnd))
            return false;
        missed += gap.samples;
    }
    return missed * kMostMissedOutOf <= checkedSamples;
}

bool CheckWhole(const Samples& recording, const std::vector<Found>& found, const std::vector<Sound>& sounds,
                bool& broken)
{
    bool whole = true;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Samples& sound = SoundNumbered(sounds, found[i].number).samples;
        std::size_t length = sound.size(), end = recording.size();
        // The next sound's start is found to within a block.
        if (i + 1 < found.size()) {
            end = found[i + 1].start;
            length = std::min(length, end - found[i].start - kBlockSamples);
        }
        const auto gaps = Gaps(recording, found[i], sound, length, end);
        if (gaps.empty())
            continue;
        const bool passes = GapsPass(gaps, length);
        std::printf("%s: sound %d at %.3f s:", passes ? "dropout" : "broken", found[i].number,
                    static_cast<double>(found[i].start) / kSampleRate);
        for (const Gap& gap : gaps)
            std::printf(" %zu ms at %.3f s%s", gap.samples * 1000 / kSampleRate,
                        static_cast<double>(gap.from) / kSampleRate, gap.atTheEnd ? " to its end" : "");
        std::printf("\n");
        broken = broken || !passes;
        whole = false;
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

std::optional<Samples> WaveSamples(const std::filesystem::path& file)
{
    const std::optional<chime_test::WaveFile> wave = chime_test::ParseWave(chime_test::ReadFileBytes(file));
    if (!wave || wave->bitsPerSample != 16 || wave->channels != 1)
        return std::nullopt;
    Samples samples(wave->data.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<std::int16_t>(wave->data[2 * i] | wave->data[2 * i + 1] << 8);
        samples[i] = static_cast<float>(value) / 32768.0f;
    }
    return samples;
}

int Judge(const Recording& both, const std::vector<Sound>& sounds, const std::optional<std::string>& expected)
{
    for (const Sound& sound : sounds)
        if (sound.samples.size() < kStartSamples)
            return kBadInput;
    const Samples& recording = both.left;
    const std::vector<Found> found = FindStarts(recording, sounds);
    std::string heard;
    for (const Found& f : found) {
        std::printf("%d %.4f %.3f %.2f\n", f.number, static_cast<double>(f.start) / kSampleRate, f.match, f.gain);
        heard += std::to_string(f.number);
    }
    std::printf("heard %zu sounds in %.1f s: %s\n", found.size(), static_cast<double>(recording.size()) / kSampleRate,
                heard.c_str());

    bool broken = false;
    const bool whole = CheckWhole(recording, found, sounds, broken);
    bool ok = CheckNoClipping(both) && !broken;
    ok = CheckChannelsAlike(both) && ok;
    if (expected && heard != *expected) {
        std::printf("expected the sounds %s\n", expected->c_str());
        ok = false;
    }
    if (!ok)
        return kWrong;
    return whole ? kWhole : kOnlyDropouts;
}

} // namespace kakeru::heard
