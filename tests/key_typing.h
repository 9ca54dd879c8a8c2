#pragma once
// Typing a run of keys into KAKERU's window at a set pace, and timing how
// promptly the window answers them; closing it as a player does.

#include <string>

#include "x_window.h"

namespace probe {

/* Types `keys` ('0'-'9' and ' ' for Space; line breaks are skipped). At a
   rate of 0 each key waits until the window has handled the one before;
   otherwise keys go out at `keysPerSecond`, and the window is pinged now and
   then to see how far behind it falls. Prints what was achieved and returns
   0, or 1 if the window stopped answering or a key could not be typed. */
int TypeKeys(XWindow& window, const std::string& keys, double keysPerSecond);

/* The probe's commands that speak X alone, to the window whose id is
   `window`: "close" asks it to close as a close box does; "type" types the
   keys read from stdin at `rate` (see TypeKeys). Returns the exit code. */
int RunXCommand(const std::string& command, const char* window, const char* rate);

} // namespace probe
