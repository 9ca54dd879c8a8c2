/*
 * Holds one Xlib connection from constructor to destructor, to send key presses and take events;
 * check IsOpen() before the calls that hand it to Xlib.
 */
#include "xtest_client.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

namespace kakeru::testing {

XTestClient::XTestClient() : display_(XOpenDisplay(nullptr)) {}

XTestClient::~XTestClient()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XTestClient::HasXTest() const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
}

void XTestClient::PressKey(unsigned keyCode)
{
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    // Xlib buffers requests: without the flush the keys could wait here until a later call sends
    // them.
    XFlush(display_);
}

unsigned XTestClient::KeyCodeOf(const char* keySymbolName) const
{
    const KeySym symbol = XStringToKeysym(keySymbolName);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
}

bool XTestClient::NextEvent(XEvent& event, Clock::time_point deadline)
{
    // XPending also looks in Xlib's own queue, which poll cannot see, so an event already there is
    // taken even past the deadline.
    while (XPending(display_) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than 1 ms left rounds down to 0 and counts as too late.
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display_, &event);
    return true;
}

} // namespace kakeru::testing
