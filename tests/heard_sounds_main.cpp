// kakeru_heard_sounds RECORDING WAVE01 WAVE02 [EXPECTED]
//
// Judges a recording of the sink (raw float32le stereo at 11025 Hz, as
// parec writes it) for the game's two sounds; see heard_sounds.h. Exits
// with the verdict: 0 whole, 3 only dropouts, 1 anything else wrong, 2 on
// bad input.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "heard_sounds.h"

int main(int argc, char** argv)
{
    using namespace kakeru::heard;
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s RECORDING WAVE01 WAVE02 [EXPECTED]\n", argv[0]);
        return kBadInput;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the recording %s\n", argv[0], argv[1]);
        return kBadInput;
    }
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    const auto right = WaveSamples(argv[2]);
    const auto wrong = WaveSamples(argv[3]);
    if (!right || !wrong) {
        std::fprintf(stderr, "%s: cannot read the sounds\n", argv[0]);
        return kBadInput;
    }
    const std::optional<std::string> expected = argc == 5 ? std::optional<std::string>(argv[4]) : std::nullopt;
    const int verdict = Judge(FromFloatStereo(bytes), {{1, *right}, {2, *wrong}}, expected);
    if (verdict == kBadInput)
        std::fprintf(stderr, "%s: the sounds are too short to be found\n", argv[0]);
    return verdict;
}
