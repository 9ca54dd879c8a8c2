// libchime's one export.

#include <cstdint>
#include <cstdio>

#include "module_resources.h"
#include "sound_output.h"

#ifdef _WIN32
#define CHIME_EXPORT __declspec(dllexport)
#else
#define CHIME_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr std::int32_t kLowestSoundNumber = 0;
constexpr std::int32_t kHighestSoundNumber = 9;
constexpr std::size_t kNameBufferSize = 128;

} // namespace

/* Plays the sound "WAVE0n" of this library and returns at once. Numbers
   without a sound play nothing; nothing is reported either way. */
extern "C" CHIME_EXPORT void P_PlayWave(std::int32_t n)
{
    if (n < kLowestSoundNumber || n > kHighestSoundNumber)
        return;
    char name[kNameBufferSize];
    std::snprintf(name, sizeof name, "WAVE0%d", static_cast<int>(n));
    const auto waveFile = chime::FindModuleResource(chime::OwnModule(), chime::kWaveResourceType, name);
    if (waveFile)
        chime::PlayReplacing(*waveFile);
}
