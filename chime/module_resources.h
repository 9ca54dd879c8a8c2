#pragma once
// Resources carried inside a module, found by type and name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "own_module.h"

namespace chime {

inline constexpr std::string_view kWaveResourceType = "WAVE";

using ResourceBytes = std::span<const std::uint8_t>;

/* The whole resource as stored, or nothing if the module has none of that
   type and name. Names match exactly. */
std::optional<ResourceBytes> FindModuleResource(ModuleHandle module, std::string_view type,
                                                std::string_view name);

} // namespace chime
