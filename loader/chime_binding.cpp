/*
 * Looks for the sound library when the first sound is asked for, and passes that sound and later
 * ones to it. The state leaves Unbound once, for Bound or Failed: Bind tries the plan's folders in
 * order, then the system's if the plan allows, and fetches the entry. A failure is written to
 * errors_ and later calls do nothing.
 */
#include "chime_binding.h"

#include <string>
#include <system_error>

namespace kakeru {

namespace {

std::string JoinedPlaces(const std::vector<std::string>& places)
{
    std::string joined;
    for (const std::string& place : places)
        joined += (joined.empty() ? "" : ", ") + place;
    return joined.empty() ? "nowhere" : joined;
}

} // namespace

ChimeSearchPlan ChimeSearchPlan::ForThisProgram()
{
    ChimeSearchPlan plan;
    const std::filesystem::path programFolder = DynamicLibrary::ProgramFolder();
    if (!programFolder.empty()) {
        // Relative to the program, so that an install anywhere (/usr/games
        // from the package, ~/.local/bin) finds its own library.
        plan.folders.push_back(programFolder);
        // From /usr/games the ".." leads to /usr and then down again. The path is tidied as text
        // only, without asking the disk.
        plan.folders.push_back((programFolder / ".." / KAKERU_PRIVATE_LIBDIR).lexically_normal());
        plan.folders.push_back((programFolder / ".." / "lib").lexically_normal());
    }
    return plan;
}

void ChimeBinding::P_PlayWave(std::int32_t n)
{
    if (state_ == State::Unbound)
        Bind();
    // Not an else: Bind may just have succeeded, and the sound that caused it must still be
    // played.
    if (state_ == State::Bound)
        playWave_(n);
}

void ChimeBinding::Bind()
{
    state_ = State::Failed; // whatever happens, binding is tried only once
    const std::string fileName = DynamicLibrary::PlatformFileName(kChimeLibraryName);
    std::vector<std::string> placesTried;
    const std::optional<std::filesystem::path> loaded = OpenLibrary(fileName, placesTried);
    if (!loaded) {
        errors_ << "KAKERU: cannot load the sound library " << fileName << " (looked in "
                << JoinedPlaces(placesTried) << "); the game goes on without sound.\n";
        return;
    }
    // Nothing checks the cast, so the entry must really have the signature PlayWaveEntry declares.
    playWave_ = reinterpret_cast<PlayWaveEntry>(library_.Symbol(kPlayWaveEntryName));
    if (!playWave_) {
        errors_ << "KAKERU: the sound library " << loaded->string() << " has no entry "
                << kPlayWaveEntryName << "; the game goes on without sound.\n";
        library_.Close();
        return;
    }
    state_ = State::Bound;
}

/* Every folder is tried by full path, the system's too, so nothing is ever
   looked up relative to the working folder. */
std::optional<std::filesystem::path> ChimeBinding::OpenLibrary(const std::string& fileName,
                                                               std::vector<std::string>& placesTried)
{
    std::vector<std::filesystem::path> folders = plan_.folders;
    if (plan_.systemLibraryPath)
        for (const std::filesystem::path& folder : DynamicLibrary::SystemLibraryFolders())
            folders.push_back(folder);

    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path file = folder / fileName;
        std::error_code error;
        // With an error_code, a folder that cannot be read counts as a miss instead of throwing.
        if (!std::filesystem::is_regular_file(file, error)) {
            placesTried.push_back(folder.string());
            continue;
        }
        if (library_.OpenFile(file))
            return file;
        // A file that will not load does not end the search; its error is kept for the report and
        // the next folder is tried.
        placesTried.push_back(file.string() + ": " + library_.LastError());
    }
    return std::nullopt;
}

} // namespace kakeru
