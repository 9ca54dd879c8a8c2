#pragma once
// KAKERU draws with QPainter only and never uses OpenGL. Qt 6.4's Wayland
// plugin all the same starts its EGL buffer integration with the first
// window, only to learn whether it may draw that window's frame itself; EGL
// then loads the system's whole GL driver (Mesa's software one is 50 MiB).
// Where the compositor draws the frames of its windows (the xdg-decoration
// protocol: KDE Plasma, sway and other wlroots desktops), Qt's own frame is
// never drawn, and saying so keeps the integration, and GL, unloaded. Where
// it does not (GNOME, weston), Qt is left as it is, so that the window keeps
// the frame that Qt draws.

#include <functional>

namespace kakeru {

/* What the environment says, read through `variable` (nullptr when unset). */
using Environment = std::function<const char*(const char* variable)>;

/* True when Qt may open on Wayland and the user has chosen nothing about its
   buffers or frames: QT_QPA_PLATFORM unset or trying "wayland" first (not
   "wayland-egl", "xcb", ...), WAYLAND_DISPLAY set, no WAYLAND_SOCKET, and none of
   QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, QT_WAYLAND_DISABLE_WINDOWDECORATION
   and QT_WAYLAND_DECORATION set. */
bool MayLeaveFramesToTheCompositor(const Environment& environment);

/* Before the QApplication: when MayLeaveFramesToTheCompositor() and the
   compositor of WAYLAND_DISPLAY draws window frames, sets
   QT_WAYLAND_DISABLE_WINDOWDECORATION=1. */
void LeaveWindowFramesToTheCompositor();

} // namespace kakeru
