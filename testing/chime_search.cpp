/*
 * Builds a search plan from the given folders alone, with the system search off.
 */
#include "chime_search.h"

namespace kakeru::testing {

ChimeSearchPlan OnlyIn(std::vector<std::filesystem::path> folders)
{
    ChimeSearchPlan plan;
    plan.folders = std::move(folders);
    plan.systemLibraryPath = false;
    return plan;
}

} // namespace kakeru::testing
