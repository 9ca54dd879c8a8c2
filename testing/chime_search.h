#pragma once
// libchime as a test or benchmark loads it: from folders of the build and
// from nowhere else, whatever the system has installed.

#include <filesystem>
#include <vector>

#include "chime_binding.h"

namespace kakeru::testing {

/* The folders in this order, and not the system's. */
ChimeSearchPlan OnlyIn(std::vector<std::filesystem::path> folders);

} // namespace kakeru::testing
