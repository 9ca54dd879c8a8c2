/*
 * Each call draws from the engine once and scales that 32-bit integer into [0, 1).
 */
#include "random_source.h"

namespace kakeru {

double RandomSource::Next()
{
    constexpr double kTwoToThe32 = 4294967296.0;
    return static_cast<double>(engine_()) / kTwoToThe32; // at most 1 - 2^-32
}

} // namespace kakeru
