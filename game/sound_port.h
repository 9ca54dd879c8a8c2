#pragma once
// How the game asks for a sound: one call, a sound number, no result.

#include <cstdint>

namespace kakeru {

inline constexpr std::int32_t kCorrectSound = 1;
inline constexpr std::int32_t kWrongSound = 2; // also a time-out

class SoundPort {
public:
    virtual ~SoundPort() = default;
    virtual void P_PlayWave(std::int32_t n) = 0;
};

} // namespace kakeru
