/*
 * Holds at most one loaded library in a single handle, through the Windows loader or through
 * dlopen as the platform decides at compile time. OpenFile closes the library held before it loads
 * another, then sets the error text, empty on success; Symbol looks names up through that handle
 * until Close gives it back. An address from Symbol must therefore not be used after the next
 * OpenFile, Close or destruction. The folder lookups need no open library and answer a failure
 * with an empty result.
 */
#include "dynamic_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#ifndef __EMSCRIPTEN__
#include <link.h>
#endif
#endif

#include <cstddef>
#include <system_error>

namespace kakeru {

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

#ifdef _WIN32

bool DynamicLibrary::OpenFile(const std::filesystem::path& file)
{
    Close();
    // The library's own dependencies (SDL2.dll) come from its folder or the
    // system's, never from the working folder or PATH, where the older
    // LOAD_WITH_ALTERED_SEARCH_PATH would still look.
    constexpr DWORD kSearchBesideAndSystem = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    // A broken file is reported in our own words, not in a dialog box.
    DWORD previousErrorMode = 0;
    const bool errorModeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousErrorMode);
    handle_ = ::LoadLibraryExW(file.c_str(), nullptr, kSearchBesideAndSystem);
    // Read before the error mode is restored, since that call may overwrite the thread's last
    // error.
    const DWORD error = ::GetLastError();
    if (errorModeSet)
        ::SetThreadErrorMode(previousErrorMode, nullptr);
    lastError_ = handle_ ? "" : std::system_category().message(static_cast<int>(error));
    return handle_ != nullptr;
}

std::vector<std::filesystem::path> DynamicLibrary::SystemLibraryFolders()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // When the buffer is too small the call returns the length it needs, so MAX_PATH or more means
    // no usable path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return {std::filesystem::path(buffer)};
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void DynamicLibrary::Close()
{
    if (handle_)
        ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

std::filesystem::path DynamicLibrary::ProgramFolder()
{
    wchar_t buffer[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut short and reported as the buffer's full size, so that length
    // counts as a failure.
    if (length == 0 || length == MAX_PATH)
        return {};
    return std::filesystem::path(buffer).parent_path();
}

std::string DynamicLibrary::PlatformFileName(const std::string& name)
{
    return name + ".dll";
}

#else

namespace {

std::string LoaderError()
{
    // dlerror clears its message as it hands it over, so it is called once and the result kept.
    const char* message = ::dlerror();
    return message ? message : "unknown error";
}

} // namespace

bool DynamicLibrary::OpenFile(const std::filesystem::path& file)
{
    Close();
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    lastError_ = handle_ ? "" : LoaderError();
    return handle_ != nullptr;
}

std::vector<std::filesystem::path> DynamicLibrary::SystemLibraryFolders()
{
#ifdef __EMSCRIPTEN__
    // A page has no system folders of libraries.
    return {};
#else
    // The loader's own search list for this program: LD_LIBRARY_PATH, the
    // program's run path and the system's folders.
    void* program = ::dlopen(nullptr, RTLD_NOW);
    if (!program)
        return {};
    Dl_serinfo size{};
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        ::dlclose(program);
        return {};
    }
    // Whole max_align_t units keep the header aligned, and the extra one covers the division's
    // remainder: with 16-byte units, 100 bytes give 7 units, or 112 bytes.
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    std::vector<std::filesystem::path> folders;
    // RTLD_DI_SERINFO needs the size and count in this same buffer before it fills in the paths.
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned int i = 0; i < info->dls_cnt; ++i) {
            const std::filesystem::path folder = info->dls_serpath[i].dls_name;
            if (folder.is_absolute())
                folders.push_back(folder);
        }
    }
    ::dlclose(program);
    return folders;
#endif
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::Close()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
}

std::filesystem::path DynamicLibrary::ProgramFolder()
{
    std::error_code error;
    // Without /proc the link cannot be read, and the error code turns that into an empty folder.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::string DynamicLibrary::PlatformFileName(const std::string& name)
{
#ifdef __APPLE__
    return "lib" + name + ".dylib";
#else
    return "lib" + name + ".so";
#endif
}

#endif

} // namespace kakeru
