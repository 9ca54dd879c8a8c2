#pragma once
// KAKERU's side of the sound library: libchime is loaded by name at the
// first sound request, never at start-up, and the binding holds for the run.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dynamic_library.h"
#include "sound_port.h"

namespace kakeru {

/* Where libchime is looked for, in this order. The current working folder
   is never among them, so a library planted there cannot run. */
struct ChimeSearchPlan {
    std::vector<std::filesystem::path> folders;
    bool systemLibraryPath = true; // then the loader's folders, absolute ones only

    /* The program's own folder (a build tree), then the private library
       folder of an install beside it (../lib/<multiarch>/kakeru), then ../lib,
       then the system's folders. */
    static ChimeSearchPlan ForThisProgram();
};

class ChimeBinding : public SoundPort {
public:
    /* Says what went wrong on errors: the program's error stream unless a
       test asks for another. */
    explicit ChimeBinding(ChimeSearchPlan plan = ChimeSearchPlan::ForThisProgram(), std::ostream& errors = std::cerr)
        : plan_(std::move(plan)), errors_(errors)
    {
    }

    /* Binds on the first call. If the library or its entry cannot be found,
       says so once on the error stream and stays silent for the rest of the run. */
    void P_PlayWave(std::int32_t n) override;

    bool IsBound() const { return playWave_ != nullptr; }

private:
    using PlayWaveEntry = void (*)(std::int32_t);
    enum class State { Unbound, Bound, Failed };

    void Bind();
    std::optional<std::filesystem::path> OpenLibrary(const std::string& fileName,
                                                     std::vector<std::string>& placesTried);

    ChimeSearchPlan plan_;
    std::ostream& errors_;
    DynamicLibrary library_;
    PlayWaveEntry playWave_ = nullptr;
    State state_ = State::Unbound;
};

inline constexpr const char* kChimeLibraryName = "chime";
inline constexpr const char* kPlayWaveEntryName = "P_PlayWave";

} // namespace kakeru
