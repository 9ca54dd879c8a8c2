#pragma once
// KAKERU shows a window, so it needs an X11 or Wayland session. Without one
// the toolkit aborts with a core dump; the player gets one line instead.

#include <QtGlobal>

namespace kakeru {

inline constexpr const char* kNoDesktopSessionMessage =
    "KAKERU: needs a desktop session (X11 or Wayland) to show its window, and found none.";
inline constexpr int kNoDesktopSessionExitStatus = 1;

/* False when the toolkit's platform needs a display and the environment
   names none: neither DISPLAY nor WAYLAND_DISPLAY is set, and QT_QPA_PLATFORM
   names no platform that does without one (offscreen, vnc, ...). Always
   true on Windows, where every session has its desktop, and on the web,
   where the page is one. */
bool DesktopSessionNamed();

/* Prints kNoDesktopSessionMessage on stderr; returns the exit status. */
int ReportNoDesktopSession();

/* Held while the toolkit connects to the display. If it cannot (a DISPLAY
   that names no server), the toolkit's fatal error becomes
   kNoDesktopSessionMessage and the program ends with
   kNoDesktopSessionExitStatus. The toolkit's other messages meanwhile are
   held back, and passed on once the display is reached. */
class DesktopSessionGuard {
public:
    DesktopSessionGuard();
    DesktopSessionGuard(const DesktopSessionGuard&) = delete;
    DesktopSessionGuard& operator=(const DesktopSessionGuard&) = delete;
    ~DesktopSessionGuard() { DisplayReached(); }

    /* The display is reached: stops guarding and passes on what was held. */
    void DisplayReached();

private:
    QtMessageHandler previous_ = nullptr;
    bool guarding_ = false;
};

} // namespace kakeru
