#pragma once
// The platform's sound service, as libchime needs it: one sound at a time.

#include <span>
#include <cstdint>

namespace chime {

/* Starts playing a complete RIFF WAVE file and returns at once. A sound still
   playing stops and this one starts. Without a usable sound device the call
   does nothing, now and for the rest of the run. */
void PlayReplacing(std::span<const std::uint8_t> waveFile);

} // namespace chime
