#include "own_module.h"

#ifdef _WIN32
#include <windows.h>
#else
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

} // namespace chime

/* The platform tells the library when it is loaded; the module is recorded
   whatever the reason for the call. */
#ifdef _WIN32

BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
    chime::ownModule = instance;
    return TRUE;
}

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
