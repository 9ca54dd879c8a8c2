/*
 * Lets tests inspect and alter process-wide state, mostly through objects that undo their change
 * when destroyed. LoadedLibrary asks the loader for a library already in the process and does not
 * bring one in. PlantedLibrary copies a library into its own temporary folder and publishes a mark
 * path in the environment, then judges by that file's existence whether the library's code ran.
 * SetEnvironment has no undo, so the latest PlantedLibrary's mark path stays set.
 */
#include "loader_test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace kakeru {

namespace fs = std::filesystem;

#ifdef _WIN32

// GetModuleHandle takes no reference, so there is nothing to give back.
LoadedLibrary::LoadedLibrary(const fs::path& file) : handle_(::GetModuleHandleW(file.c_str())) {}

LoadedLibrary::~LoadedLibrary() = default;

void* LoadedLibrary::Address(const char* name) const
{
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void SetEnvironment(const std::string& name, const std::string& value)
{
    ::_putenv_s(name.c_str(), value.c_str());
}

#else

// RTLD_NOLOAD still takes a reference, given back at the end.
LoadedLibrary::LoadedLibrary(const fs::path& file)
    : handle_(::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD))
{
}

LoadedLibrary::~LoadedLibrary()
{
    if (handle_)
        ::dlclose(handle_);
}

void* LoadedLibrary::Address(const char* name) const
{
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

void SetEnvironment(const std::string& name, const std::string& value)
{
    ::setenv(name.c_str(), value.c_str(), 1);
}

#endif

TemporaryFolder::TemporaryFolder()
{
    // create_directory fails on a name already taken, so the folder is ours alone.
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A taken name makes create_directory return false, and another number is tried; other
    // failures throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("kakeru-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// mark_ is built from folder_, so folder_ must stay declared before it.
PlantedLibrary::PlantedLibrary(const fs::path& file) : mark_(folder_.path() / "planted-library-ran")
{
    fs::copy_file(file, folder_.path() / file.filename());
    SetEnvironment("KAKERU_PLANTED_MARK", mark_.string());
}

bool PlantedLibrary::Ran() const
{
    return fs::exists(mark_);
}

// The old folder is read in the initialiser, before the body changes it.
InWorkingFolder::InWorkingFolder(const fs::path& folder) : before_(fs::current_path())
{
    fs::current_path(folder);
}

InWorkingFolder::~InWorkingFolder()
{
    std::error_code ignored;
    fs::current_path(before_, ignored);
}

} // namespace kakeru
