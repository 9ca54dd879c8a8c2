#include "own_module.h"

#ifdef _WIN32
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace chime {

namespace {

ModuleHandle ownModule = nullptr;

} // namespace

ModuleHandle OwnModule()
{
    return ownModule;
}

bool KeepOwnModuleLoaded()
{
#ifdef _WIN32
    constexpr DWORD kFromAddressPinned = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN;
    HMODULE module = nullptr;
    return ::GetModuleHandleExW(kFromAddressPinned, reinterpret_cast<LPCWSTR>(&ownModule), &module) != 0;
#elif defined(__EMSCRIPTEN__)
    // A module of the page's, never unloaded while the page is there.
    return true;
#else
    // Opened once more, never to be closed, and marked as never unloaded.
    Dl_info info{};
    return ::dladdr(&ownModule, &info) != 0 && info.dli_fname &&
           ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}

} // namespace chime

/* The module is recorded at load time, in a library or in a program that
   links the table in (as the tests do), from an address inside it. */
#ifdef _WIN32

namespace {

/* Made as the module's static objects are. A DllMain would run in a DLL
   only, and leave the module unknown in a program. */
struct OwnModuleRecorder {
    OwnModuleRecorder()
    {
        constexpr DWORD kFromAddressKeepingCount =
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
        HMODULE module = nullptr;
        const auto insideThisModule = reinterpret_cast<LPCWSTR>(&chime::ownModule);
        if (::GetModuleHandleExW(kFromAddressKeepingCount, insideThisModule, &module))
            chime::ownModule = module;
    }
} ownModuleRecorder;

} // namespace

#elif defined(__EMSCRIPTEN__)

namespace {

/* On the web the library is a WebAssembly module of its own, with its own
   memory: everything in that memory is inside it. */
__attribute__((constructor)) void RecordOwnModule()
{
    chime::ownModule = &chime::ownModule;
}

} // namespace

#else

namespace {

/* The module is named by its load address, which dladdr finds from any
   address inside it. */
__attribute__((constructor)) void RecordOwnModule()
{
    Dl_info info{};
    if (::dladdr(&chime::ownModule, &info) != 0)
        chime::ownModule = info.dli_fbase;
}

} // namespace

#endif
