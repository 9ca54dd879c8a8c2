// Loading libchime by name at the first sound, and what happens when it is
// missing, broken, or planted where it must not be found.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "chime_binding.h"
#include "chime_search.h"
#include "loader_test_support.h"

namespace kakeru {
namespace {

namespace fs = std::filesystem;

// Made absolute before any test changes the working folder: on Windows a
// path without a drive takes the working folder's.
const fs::path kFixtures = fs::absolute(FIXTURE_ROOT);
const std::string kChimeFile = DynamicLibrary::PlatformFileName(kChimeLibraryName);

fs::path ChimeIn(const std::string& folder)
{
    return kFixtures / folder / kChimeFile;
}

/* Whether a binding by this plan is bound once the first sound is asked for. */
bool BoundAtTheFirstSound(ChimeSearchPlan plan, std::ostream& errors)
{
    ChimeBinding binding(std::move(plan), errors);
    binding.P_PlayWave(1);
    return binding.IsBound();
}

/* A libchime installed with the library it needs beside it, and a planted
   copy of that library elsewhere. */
struct InstalledWithAPlantedDependency {
    InstalledWithAPlantedDependency()
    {
        fs::copy_file(ChimeIn("with_dependency"), installed.path() / kChimeFile);
    }

    TemporaryFolder installed;
    const PlantedLibrary planted{kFixtures / "planted_dependency" / DEPENDENCY_FILE_NAME};
};

TEST(ChimeBinding, LoadsAtTheFirstSoundFromTheFirstFolderThatHasItAndKeepsTheBinding)
{
    TemporaryFolder empty;
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({empty.path(), kFixtures / "recording"}), errors);
    EXPECT_FALSE(LoadedLibrary(ChimeIn("recording")).IsLoaded())
        << "nothing is loaded before the first sound";

    binding.P_PlayWave(1);
    const LoadedLibrary library(ChimeIn("recording"));
    ASSERT_TRUE(library.IsLoaded());
    binding.P_PlayWave(2);
    EXPECT_EQ(library.Entry<int()>("RecordedCalls")(), 2);
    EXPECT_EQ(library.Entry<std::int32_t()>("RecordedLastSound")(), 2);
    EXPECT_TRUE(binding.IsBound());
    EXPECT_EQ(errors.str(), "");
}

TEST(ChimeBinding, AMissingLibraryIsReportedOnceAndTheGameGoesOnSilently)
{
    TemporaryFolder empty;
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({empty.path()}), errors);
    binding.P_PlayWave(1);
    const std::string message = errors.str();
    EXPECT_NE(message.find(kChimeFile), std::string::npos) << message;
    EXPECT_NE(message.find(empty.path().string()), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;

    binding.P_PlayWave(2);
    binding.P_PlayWave(1);
    EXPECT_EQ(errors.str(), message) << "never reported or tried again";
    EXPECT_FALSE(binding.IsBound());
}

TEST(ChimeBinding, ALibraryWithoutTheEntryIsReportedOnceByNameAndFile)
{
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({kFixtures / "no_entry"}), errors);
    binding.P_PlayWave(1);
    binding.P_PlayWave(2);
    const std::string message = errors.str();
    EXPECT_NE(message.find("P_PlayWave"), std::string::npos) << message;
    EXPECT_NE(message.find(ChimeIn("no_entry").string()), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "reported once: " << message;
    EXPECT_FALSE(binding.IsBound());
    EXPECT_FALSE(LoadedLibrary(ChimeIn("no_entry")).IsLoaded()) << "the library was left loaded";
}

#ifndef _WIN32
/* Every symbol is bound when the library loads: one left for later would
   end the program at the first sound ("symbol lookup error"). */
TEST(ChimeBinding, ALibraryWithAnUnresolvedSymbolIsReportedOnceAndTheGameGoesOnSilently)
{
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({kFixtures / "unresolved"}), errors);
    binding.P_PlayWave(1);
    binding.P_PlayWave(2);
    const std::string message = errors.str();
    EXPECT_NE(message.find(ChimeIn("unresolved").string()), std::string::npos) << message;
    EXPECT_NE(message.find("ChimeFixtureNowhereDefined"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "reported once: " << message;
    EXPECT_FALSE(binding.IsBound());
}
#endif

/* As in a Windows user's folder, C:\Users\<a Japanese name>\... */
TEST(ChimeBinding, AFolderWithAJapaneseNameIsSearchedAndNamedInTheMessage)
{
    const char8_t* name = u8"カケル太郎";
    TemporaryFolder parent;
    const fs::path folder = parent.path() / fs::path(name);
    fs::create_directory(folder);
    std::ostringstream errors;
    ChimeBinding missing(testing::OnlyIn({folder}), errors);
    missing.P_PlayWave(1);
    EXPECT_NE(errors.str().find(reinterpret_cast<const char*>(name)), std::string::npos) << errors.str();

    fs::copy_file(ChimeIn("recording"), folder / kChimeFile);
    ChimeBinding binding(testing::OnlyIn({folder}), errors);
    binding.P_PlayWave(1);
    EXPECT_TRUE(binding.IsBound()) << errors.str();
}

TEST(ChimeBinding, ALibraryPlantedInTheWorkingFolderNeverRuns)
{
    const PlantedLibrary planted(ChimeIn("planted"));
    std::ostringstream errors;
    {
        const InWorkingFolder inPlanted(planted.folder());
        EXPECT_FALSE(BoundAtTheFirstSound(ChimeSearchPlan::ForThisProgram(), errors));
    }
    EXPECT_FALSE(planted.Ran()) << "the planted library's load-time code ran";
    EXPECT_NE(errors.str().find(kChimeFile), std::string::npos);
}

/* The library's own folder gives what it needs, as SDL2.dll beside
   chime.dll on Windows. */
TEST(ChimeBinding, ALibrarysDependenciesAreFoundBesideIt)
{
    TemporaryFolder installed;
    fs::copy_file(ChimeIn("with_dependency"), installed.path() / kChimeFile);
    fs::copy_file(kFixtures / "dependency" / DEPENDENCY_FILE_NAME,
                  installed.path() / DEPENDENCY_FILE_NAME);

    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({installed.path()}), errors);
    binding.P_PlayWave(1);
    ASSERT_TRUE(binding.IsBound()) << errors.str();
    binding.P_PlayWave(2);
    const LoadedLibrary library(installed.path() / kChimeFile);
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.Entry<int()>("RecordedCalls")(), 2) << "both sounds went through the dependency";
}

/* Windows' LOAD_WITH_ALTERED_SEARCH_PATH still looks for a library's
   dependencies in the working folder, after the system's folders. */
TEST(ChimeBinding, ALibrarysDependencyPlantedInTheWorkingFolderNeverRuns)
{
    const InstalledWithAPlantedDependency chime;
    std::ostringstream errors;
    {
        const InWorkingFolder inPlanted(chime.planted.folder());
        EXPECT_FALSE(BoundAtTheFirstSound(testing::OnlyIn({chime.installed.path()}), errors));
    }
    EXPECT_FALSE(chime.planted.Ran()) << "the planted dependency's load-time code ran";
    const std::string message = errors.str();
    EXPECT_NE(message.find((chime.installed.path() / kChimeFile).string()), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "reported once: " << message;
}

#ifdef _WIN32
/* Nor from a folder on PATH, where that flag looks last. */
TEST(ChimeBinding, ALibrarysDependencyPlantedInAFolderOnThePathNeverRuns)
{
    const InstalledWithAPlantedDependency chime;
    const char* pathBefore = std::getenv("PATH");
    const std::string path = pathBefore ? pathBefore : "";

    std::ostringstream errors;
    SetEnvironment("PATH", chime.planted.folder().string() + ";" + path);
    EXPECT_FALSE(BoundAtTheFirstSound(testing::OnlyIn({chime.installed.path()}), errors));
    SetEnvironment("PATH", path);
    EXPECT_FALSE(chime.planted.Ran()) << "the planted dependency's load-time code ran";
}
#endif

TEST(ChimeBinding, TheSystemsFoldersAreSearchedOnlyByAbsolutePath)
{
    // Also run with LD_LIBRARY_PATH holding an empty and a relative entry,
    // which the loader itself would take for the working folder.
    const std::vector<fs::path> folders = DynamicLibrary::SystemLibraryFolders();
    EXPECT_FALSE(folders.empty());
    for (const fs::path& folder : folders)
        EXPECT_TRUE(folder.is_absolute()) << folder;
}

TEST(ChimeBinding, TheProgramLooksInItsOwnFolderThenInItsPrivateLibraryFolderThenInLibBesideIt)
{
    const ChimeSearchPlan plan = ChimeSearchPlan::ForThisProgram();
    const fs::path programFolder = kFixtures; // where this test program is built
    const fs::path installRoot = programFolder.parent_path();
    ASSERT_EQ(plan.folders.size(), 3u);
    EXPECT_EQ(plan.folders[0], programFolder);
    // As installed: /usr/games/KAKERU and /usr/lib/<multiarch>/kakeru/libchime.so.
    EXPECT_EQ(plan.folders[1], installRoot / PRIVATE_LIBDIR);
    EXPECT_EQ(fs::path(PRIVATE_LIBDIR).filename(), "kakeru");
    EXPECT_EQ(plan.folders[2], installRoot / "lib");
    for (const fs::path& folder : plan.folders)
        EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(plan.systemLibraryPath);
}

} // namespace
} // namespace kakeru
