#pragma once
// A thin, portable layer over the platform's loader of shared libraries.

#include <filesystem>
#include <string>
#include <vector>

namespace kakeru {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary(); // unloads

    /* Loads the library at exactly this path. */
    bool OpenFile(const std::filesystem::path& file);
    void* Symbol(const char* name) const;
    void Close();
    /* The loader's own words about the last failure. */
    const std::string& LastError() const { return lastError_; }

    /* The folders the system's loader searches for a library given by bare
       name, in its order, keeping only absolute paths: an empty or relative
       entry (LD_LIBRARY_PATH=":/x" is enough) would mean the working folder. */
    static std::vector<std::filesystem::path> SystemLibraryFolders();
    /* The folder that holds the running program, empty if unknown. */
    static std::filesystem::path ProgramFolder();
    /* The platform's file name of a library: "libNAME.so", "NAME.dll", ... */
    static std::string PlatformFileName(const std::string& name);

private:
    void* handle_ = nullptr;
    std::string lastError_;
};

} // namespace kakeru
