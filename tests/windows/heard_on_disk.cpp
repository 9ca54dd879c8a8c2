// Tells which of the game's sounds SDL's disk driver wrote, for the Windows
// end-to-end tests, where KAKERU.exe plays through chime.dll under wine.
//
//   kakeru_heard_on_disk [--mid-sound] RECORDING [EXPECTED]
//
// --mid-sound: the recording may start in the middle of a sound (a later
// part of a longer one), which is left out up to the first 10 ms of silence.
// RECORDING holds what the driver wrote at every opening of the device, one
// after another: the samples queued, exactly (signed 16-bit mono at the
// sounds' own rate), and silence while nothing plays. Each sound must be
// the committed WAVE01 (right) or WAVE02 (wrong or missed), byte for byte,
// whole or cut off where the next sound starts. Prints the sounds in order
// as one line of numbers, "1" and "2", a cut-off one followed by "'", and
// the second at which each starts in the recording. With EXPECTED (such as
// "122"), the numbers must be exactly those, cut-off marks aside.
// Exits 0 when all holds, 1 when not, 2 on bad input.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "wave_file.h"

namespace {

using chime_test::Bytes;

constexpr int kUsage = 2;
constexpr std::size_t kBytesPerSecond = 11025 * 2;
/* A sound cut off sooner than this could be anything. */
constexpr std::size_t kShortestCut = kBytesPerSecond / 50;
/* Silence between sounds: longer than any run of zeros inside one. */
constexpr std::size_t kSilenceBytes = kBytesPerSecond / 100;

bool SilentAt(const Bytes& bytes, std::size_t at)
{
    return bytes[at] == 0 && bytes[at + 1] == 0;
}

/* The sound from its first audible sample on. */
Bytes FromFirstAudible(const Bytes& sound)
{
    std::size_t at = 0;
    while (at + 1 < sound.size() && SilentAt(sound, at))
        at += 2;
    return Bytes(sound.begin() + static_cast<std::ptrdiff_t>(at), sound.end());
}

/* How many bytes of `sound` the recording holds from `at` on. */
std::size_t Matching(const Bytes& heard, std::size_t at, const Bytes& sound)
{
    std::size_t n = 0;
    while (n < sound.size() && at + n < heard.size() && heard[at + n] == sound[n])
        ++n;
    return n & ~std::size_t{1};
}

} // namespace

int main(int argc, char* argv[])
{
    const bool midSound = argc > 1 && std::string(argv[1]) == "--mid-sound";
    if (midSound) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: kakeru_heard_on_disk [--mid-sound] RECORDING [EXPECTED]\n");
        return kUsage;
    }
    const Bytes heard = chime_test::ReadFileBytes(argv[1]);
    const std::vector<Bytes> sounds = {FromFirstAudible(chime_test::SoundSamples("WAVE01")),
                                       FromFirstAudible(chime_test::SoundSamples("WAVE02"))};
    std::string found, marked;
    bool odd = false;
    std::size_t at = 0;
    if (midSound) {
        // A sound that starts there, after the silence before it (every
        // sound's file begins with a silent sample, and a device opened
        // for it writes that first), is whole.
        std::size_t firstAudible = 0;
        while (firstAudible + 1 < heard.size() && SilentAt(heard, firstAudible))
            firstAudible += 2;
        bool starts = false;
        for (const Bytes& sound : sounds)
            starts = starts || Matching(heard, firstAudible, sound) >= std::min(sound.size(), kShortestCut);
        // To the first stretch of silence: a sound crosses zero now and then.
        for (std::size_t silent = 0; !starts && at + 1 < heard.size() && silent < kSilenceBytes; at += 2)
            silent = SilentAt(heard, at) ? silent + 2 : 0;
    }
    while (at + 1 < heard.size()) {
        if (SilentAt(heard, at)) {
            at += 2;
            continue;
        }
        std::size_t best = 0, length = 0;
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const std::size_t n = Matching(heard, at, sounds[i]);
            if (n > length) {
                best = i;
                length = n;
            }
        }
        if (length < kShortestCut) {
            std::printf("a sound that is neither at %.3f s\n", static_cast<double>(at) / kBytesPerSecond);
            odd = true;
            // Past this stretch of sound, to the next silence.
            while (at + 1 < heard.size() && !SilentAt(heard, at))
                at += 2;
            continue;
        }
        const bool whole = length == sounds[best].size();
        found += static_cast<char>('1' + best);
        marked += static_cast<char>('1' + best);
        if (!whole)
            marked += '\'';
        std::printf("WAVE0%zu at %.3f s%s\n", best + 1, static_cast<double>(at) / kBytesPerSecond,
                    whole ? "" : ", cut off");
        at += length;
    }
    std::printf("heard: %s\n", marked.empty() ? "nothing" : marked.c_str());
    if (odd)
        return 1;
    return argc == 3 && found != argv[2] ? 1 : 0;
}
