#pragma once
// Finds the game's sounds in a recording of what reached a sound server's
// sink, for the end-to-end tests that play through a real server, and
// judges them: the sounds expected, in order, each whole up to where the
// next one cuts it off, and nothing clipped.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kakeru::heard {

using Samples = std::vector<float>;

inline constexpr int kSampleRate = 11025;

/* Both channels of a recording, at the sounds' own rate. */
struct Recording {
    Samples left, right;
};

struct Sound {
    int number; // 1 for WAVE01, 2 for WAVE02
    Samples samples;
};

/* What Judge says, as the tool's exit status. */
enum Verdict : int {
    kWhole = 0,         // every sound expected, whole
    kWrong = 1,         // a sound missing, out of place or broken, or clipping
    kBadInput = 2,      // a file that cannot be read
    kOnlyDropouts = 3,  // the right sounds, some with dropouts
};

/* Raw 32-bit float little-endian stereo, as parec writes it: float, so that
   a level above full scale in the sink shows as such. */
Recording FromFloatStereo(const std::vector<char>& bytes);
/* The samples of one of the game's sound files (16-bit mono). */
std::optional<Samples> WaveSamples(const std::filesystem::path& file);

/* Prints one line per sound found, in order ("SOUND START_SECONDS MATCH
   GAIN"), then "heard N sounds in S s: DIGITS", then a line for each sound
   with gaps ("dropout: ..." or "broken: ..."). With `expected` (sound
   numbers such as "1121"), the sounds found must be exactly those. */
int Judge(const Recording& recording, const std::vector<Sound>& sounds, const std::optional<std::string>& expected);

} // namespace kakeru::heard
