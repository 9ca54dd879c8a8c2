#pragma once
// A thin, portable layer over the platform's loader of shared libraries.

#include <filesystem>
#include <string>

namespace kakeru {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary(); // unloads

    /* Loads the library at exactly this path. */
    bool OpenFile(const std::filesystem::path& file);
    /* Loads a library by bare file name from the system's library path. */
    bool OpenFromSystemPath(const std::string& fileName);
    void* Symbol(const char* name) const;
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    /* The loader's own words about the last failure. */
    const std::string& LastError() const { return lastError_; }

    /* The folder that holds the running program, empty if unknown. */
    static std::filesystem::path ProgramFolder();
    /* The platform's file name of a library: "libNAME.so", "NAME.dll", ... */
    static std::string PlatformFileName(const std::string& name);

private:
    void* handle_ = nullptr;
    std::string lastError_;
};

} // namespace kakeru
