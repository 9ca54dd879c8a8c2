#include "compositor_frames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define KAKERU_HAS_WAYLAND 1
#include <wayland-client.h>
#endif

namespace kakeru {

namespace {

bool IsSet(const Environment& environment, const char* variable)
{
    const char* value = environment(variable);
    return value && *value;
}

#ifdef KAKERU_HAS_WAYLAND
/* The interface through which a client asks the compositor to draw its frame. */
constexpr const char* kDecorationManager = "zxdg_decoration_manager_v1";

void NoteGlobal(void* found, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, kDecorationManager) == 0)
        *static_cast<bool*>(found) = true;
}

void IgnoreRemoval(void*, wl_registry*, std::uint32_t) {}

/* Whether the compositor of WAYLAND_DISPLAY offers to draw window frames.
   Costs one connection and one round trip, well under a millisecond. */
bool CompositorDrawsFrames()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool found = false;
    static const wl_registry_listener listener = {NoteGlobal, IgnoreRemoval};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && found;
}
#endif

} // namespace

bool MayLeaveFramesToTheCompositor(const Environment& environment)
{
    // The first platform Qt tries, without its options: "wayland;xcb",
    // "wayland:option".
    const char* listed = environment("QT_QPA_PLATFORM");
    const std::string_view platforms = listed ? listed : "";
    const std::string_view first = platforms.substr(0, platforms.find_first_of(";:"));
    const bool mayBeWayland = first.empty() || first == "wayland";
    // A WAYLAND_SOCKET is a connection handed to this program, which only
    // one connect can take: it is left to Qt.
    return mayBeWayland && IsSet(environment, "WAYLAND_DISPLAY") &&
           !IsSet(environment, "WAYLAND_SOCKET") &&
           !IsSet(environment, "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") &&
           !IsSet(environment, "QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
           !IsSet(environment, "QT_WAYLAND_DECORATION");
}

void LeaveWindowFramesToTheCompositor()
{
#ifdef KAKERU_HAS_WAYLAND // no Wayland on Windows nor on the web
    if (MayLeaveFramesToTheCompositor(std::getenv) && CompositorDrawsFrames())
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
#endif
}

} // namespace kakeru
