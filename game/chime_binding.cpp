/*
 * Plays sounds by number through a library that is looked up at run time, when the first sound is
 * asked for. A plan names the folders to search; the first P_PlayWave loads the library and
 * fetches its entry, and the state moves to Bound or Failed. A failure is written to the error
 * stream, and the calls after it do nothing.
 */
#include "chime_binding.h"

#include <iostream>
#include <system_error>

namespace kakeru {

ChimeSearchPlan ChimeSearchPlan::ForThisProgram()
{
    ChimeSearchPlan plan;
    const std::filesystem::path programFolder = DynamicLibrary::ProgramFolder();
    if (!programFolder.empty()) {
        plan.folders.push_back(programFolder);
        // Normalised as text, so a program in "bin" gets the "lib" beside it without any ".." in
        // the messages.
        plan.folders.push_back((programFolder / ".." / "lib").lexically_normal());
    }
    return plan;
}

ChimeBinding::ChimeBinding(ChimeSearchPlan plan) : ChimeBinding(std::move(plan), std::cerr) {}

// The stream is kept by reference, so it must outlive the binding.
ChimeBinding::ChimeBinding(ChimeSearchPlan plan, std::ostream& errors)
    : plan_(std::move(plan)), errors_(errors)
{
}

void ChimeBinding::P_PlayWave(std::int32_t n)
{
    if (state_ == State::Unbound)
        Bind();
    // Not an else: the call that binds also plays its sound.
    if (state_ == State::Bound)
        playWave_(n);
}

void ChimeBinding::Bind()
{
    const std::string fileName = DynamicLibrary::PlatformFileName(kChimeLibraryName);
    std::string whereLooked;
    if (!OpenLibrary(whereLooked)) {
        errors_ << "KAKERU: cannot load the sound library " << fileName << " (looked in "
                << whereLooked << ")";
        if (!library_.LastError().empty())
            errors_ << ": " << library_.LastError();
        errors_ << "; the game goes on without sound.\n";
        // Failed keeps later sounds from searching and printing again.
        state_ = State::Failed;
        return;
    }
    playWave_ = reinterpret_cast<PlayWaveEntry>(library_.Symbol(kPlayWaveEntryName));
    if (!playWave_) {
        errors_ << "KAKERU: the sound library " << whereLooked << " has no entry "
                << kPlayWaveEntryName << "; the game goes on without sound.\n";
        library_.Close();
        state_ = State::Failed;
        return;
    }
    state_ = State::Bound;
}

/* Tries the plan's folders, then the system's path. On success whereLooked
   names the file that was loaded; otherwise every place that was tried. */
bool ChimeBinding::OpenLibrary(std::string& whereLooked)
{
    const std::string fileName = DynamicLibrary::PlatformFileName(kChimeLibraryName);
    auto note = [&whereLooked](const std::string& place) {
        whereLooked += (whereLooked.empty() ? "" : ", ") + place;
    };
    for (const std::filesystem::path& folder : plan_.folders) {
        const std::filesystem::path file = folder / fileName;
        // With an error code an unreadable folder counts as a miss, and the search goes on instead
        // of throwing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            note(folder.string());
            continue;
        }
        if (library_.OpenFile(file)) {
            whereLooked = file.string();
            return true;
        }
        note(file.string() + " (" + library_.LastError() + ")");
    }
    if (plan_.systemLibraryPath) {
        // Noted before the try, as a success overwrites the list anyway.
        note("the system library path");
        if (library_.OpenFromSystemPath(fileName)) {
            whereLooked = fileName + " on the system library path";
            return true;
        }
    }
    if (whereLooked.empty())
        whereLooked = "nowhere";
    return false;
}

} // namespace kakeru
