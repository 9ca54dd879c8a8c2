#pragma once
// The loader tests' own view of the process: its loaded libraries (seen
// without the loader under test), its environment, its working folder.

#include <filesystem>
#include <string>

namespace kakeru {

/* A library the process has loaded already, looked up without loading it. */
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::filesystem::path& file);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary();

    bool IsLoaded() const { return handle_ != nullptr; }

    template <typename Function>
    Function* Entry(const char* name) const
    {
        return reinterpret_cast<Function*>(Address(name));
    }

private:
    void* Address(const char* name) const;

    void* handle_ = nullptr;
};

/* A new empty folder, removed with everything in it at the end. */
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/* Sets it for this process and the libraries it loads. */
void SetEnvironment(const std::string& name, const std::string& value);

/* A copy of a library that must never be loaded (one built with
   leaves_mark.cpp), alone in a new folder, and the mark it leaves if it is. */
class PlantedLibrary {
public:
    explicit PlantedLibrary(const std::filesystem::path& file);
    const std::filesystem::path& folder() const { return folder_.path(); }
    bool Ran() const;

private:
    TemporaryFolder folder_;
    std::filesystem::path mark_;
};

/* The working folder changed for one scope. */
class InWorkingFolder {
public:
    explicit InWorkingFolder(const std::filesystem::path& folder);
    InWorkingFolder(const InWorkingFolder&) = delete;
    InWorkingFolder& operator=(const InWorkingFolder&) = delete;
    ~InWorkingFolder();

private:
    std::filesystem::path before_;
};

} // namespace kakeru
