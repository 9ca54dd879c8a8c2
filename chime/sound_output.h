#pragma once
// The platform's sound service, as libchime needs it: one sound at a time.

#include <span>
#include <cstdint>

namespace chime {

/* Starts playing a complete RIFF WAVE file, which must stay in memory for
   the run, and returns at once. A sound still playing stops and this one
   starts. Without a usable sound device nothing is heard; the device is
   tried again at the next sound. */
void PlayReplacing(std::span<const std::uint8_t> waveFile);

} // namespace chime
