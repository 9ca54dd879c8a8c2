#pragma once

#include <cstdint>
#include <random>

namespace kakeru {

/* Uniform numbers in [0, 1) from a generator that is never seeded, so every
   run asks the same questions in the same order. std::mt19937 is defined
   bit for bit by the language, and the step to [0, 1) is our own, so the
   sequence is the same with every compiler and standard library. */
class RandomSource {
public:
    double Next();

private:
    std::mt19937 engine_; // default state, on purpose
};

} // namespace kakeru
