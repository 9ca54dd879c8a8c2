// Loading libchime by name at the first sound, and what happens when it is
// missing, broken, or planted where it must not be found.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chime_binding.h"
#include "chime_search.h"

namespace kakeru {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = FIXTURE_ROOT;

/* The recording stand-in, if it is in the process already. */
void* LoadedRecordingChime()
{
    return ::dlopen((kFixtures / "recording" / "libchime.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
}

int RecordedCalls(void* library)
{
    auto calls = reinterpret_cast<int (*)()>(::dlsym(library, "RecordedCalls"));
    return calls ? calls() : -1;
}

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kakeru-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(ChimeBinding, LoadsAtTheFirstSoundFromTheFirstFolderThatHasItAndKeepsTheBinding)
{
    TemporaryFolder empty;
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({empty.path(), kFixtures / "recording"}), errors);
    EXPECT_EQ(LoadedRecordingChime(), nullptr) << "nothing is loaded before the first sound";

    binding.P_PlayWave(1);
    void* library = LoadedRecordingChime();
    ASSERT_NE(library, nullptr);
    binding.P_PlayWave(2);
    EXPECT_EQ(RecordedCalls(library), 2);
    auto lastSound = reinterpret_cast<std::int32_t (*)()>(::dlsym(library, "RecordedLastSound"));
    EXPECT_EQ(lastSound(), 2);
    EXPECT_TRUE(binding.IsBound());
    EXPECT_EQ(errors.str(), "");
    ::dlclose(library);
}

TEST(ChimeBinding, AMissingLibraryIsReportedOnceAndTheGameGoesOnSilently)
{
    TemporaryFolder empty;
    std::ostringstream errors;
    ChimeBinding binding(testing::OnlyIn({empty.path()}), errors);
    binding.P_PlayWave(1);
    const std::string message = errors.str();
    EXPECT_NE(message.find("libchime.so"), std::string::npos) << message;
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
    EXPECT_NE(message.find((kFixtures / "no_entry" / "libchime.so").string()), std::string::npos)
        << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "reported once: " << message;
    EXPECT_FALSE(binding.IsBound());
}

TEST(ChimeBinding, ALibraryPlantedInTheWorkingFolderNeverRuns)
{
    TemporaryFolder planted;
    fs::copy_file(kFixtures / "planted" / "libchime.so", planted.path() / "libchime.so");
    const fs::path mark = planted.path() / "planted-library-ran";
    ::setenv("KAKERU_PLANTED_MARK", mark.c_str(), 1);
    const fs::path before = fs::current_path();
    fs::current_path(planted.path());

    std::ostringstream errors;
    ChimeBinding binding(ChimeSearchPlan::ForThisProgram(), errors);
    binding.P_PlayWave(1);

    fs::current_path(before);
    EXPECT_FALSE(fs::exists(mark)) << "the planted library's load-time code ran";
    EXPECT_FALSE(binding.IsBound());
    EXPECT_NE(errors.str().find("libchime.so"), std::string::npos);
}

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
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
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
