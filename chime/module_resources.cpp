#include "module_resources.h"

namespace chime {

namespace {

/* Generated at build time from sounds/WAVE0n.wav: each a complete RIFF WAVE file. */
constexpr std::uint8_t kWave01[] = {
#include "WAVE01.inc"
};
constexpr std::uint8_t kWave02[] = {
#include "WAVE02.inc"
};

struct Resource {
    std::string_view type;
    std::string_view name;
    ResourceBytes bytes;
};

constexpr Resource kResources[] = {
    {kWaveResourceType, "WAVE01", kWave01},
    {kWaveResourceType, "WAVE02", kWave02},
};

} // namespace

/* This table is linked into exactly one module, so it answers only for that
   module, and for no module before it has been recorded. */
std::optional<ResourceBytes> FindModuleResource(ModuleHandle module, std::string_view type,
                                                std::string_view name)
{
    if (module == nullptr || module != OwnModule())
        return std::nullopt;
    for (const Resource& resource : kResources)
        if (resource.type == type && resource.name == name)
            return resource.bytes;
    return std::nullopt;
}

} // namespace chime
