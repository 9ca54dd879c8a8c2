// A program with libchime in its own folder finds it there by name, wherever
// it is started from, and never takes the one in the working folder.

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chime_binding.h"
#include "loader_test_support.h"

namespace kakeru {
namespace {

namespace fs = std::filesystem;

TEST(ChimeBesideTheProgram, IsLoadedByNameAndThePlantedOneInTheWorkingFolderNeverRuns)
{
    const fs::path fixtures = fs::absolute(FIXTURE_ROOT);
    const std::string chimeFile = DynamicLibrary::PlatformFileName(kChimeLibraryName);
    const PlantedLibrary planted(fixtures / "planted" / chimeFile);
    std::ostringstream errors;
    {
        const InWorkingFolder inPlanted(planted.folder());
        ChimeBinding binding(ChimeSearchPlan::ForThisProgram(), errors);
        binding.P_PlayWave(2);
        EXPECT_TRUE(binding.IsBound()) << errors.str();

        const LoadedLibrary beside(fixtures / "beside_program" / chimeFile);
        ASSERT_TRUE(beside.IsLoaded()) << "the library beside the program was not the one loaded";
        EXPECT_EQ(beside.Entry<int()>("RecordedCalls")(), 1);
        EXPECT_EQ(beside.Entry<std::int32_t()>("RecordedLastSound")(), 2);
    }
    EXPECT_FALSE(planted.Ran()) << "the planted library's load-time code ran";
    EXPECT_EQ(errors.str(), "");
}

} // namespace
} // namespace kakeru
