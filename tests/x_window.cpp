/*
 * Acts as the window manager for one X window and types keys at it. The constructor interns the
 * protocol atoms and subscribes to the root window; pings and close requests then go out as client
 * messages from one shared helper, and answers are read from the same connection's events. Check
 * IsOpen() before sending anything, since the sending methods do not.
 */
#include "x_window.h"

#include <string>

#include <X11/Xlib.h>

namespace probe {

XWindow::XWindow(unsigned long window) : window_(window)
{
    if (!x_.IsOpen())
        return;
    Display* display = x_.display();
    protocols_ = XInternAtom(display, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display, "_NET_WM_PING", False);
    deleteWindow_ = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Answers to pings are sent to the root window, and only to the client
    // that redirects its children's structure, as a window manager does.
    // Without a manager on the test's own display, that is this probe.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | SubstructureRedirectMask);
    // Only one client may hold the redirect mask; syncing makes a BadAccess refusal surface here,
    // not at some later call.
    XSync(display, False);
}

bool XWindow::Press(char key)
{
    const bool digit = key >= '0' && key <= '9';
    if (!digit && key != ' ')
        return false;
    const unsigned code = x_.KeyCodeOf(digit ? std::string(1, key).c_str() : "space");
    if (code == 0)
        return false;
    x_.PressKey(code);
    return true;
}

namespace {

XEvent ProtocolMessage(Display* display, Window window, Atom type, Atom protocol)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    return event;
}

} // namespace

void XWindow::Ping(std::uint32_t serial)
{
    XEvent event = ProtocolMessage(x_.display(), window_, protocols_, ping_);
    event.xclient.data.l[3] = serial;
    // With an empty mask the event goes to the client that created the window, whatever events it
    // selected.
    XSendEvent(x_.display(), window_, False, NoEventMask, &event);
    XFlush(x_.display());
}

std::optional<std::uint32_t> XWindow::NextPong(Clock::time_point deadline)
{
    XEvent event;
    while (x_.NextEvent(event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == ping_)
            return static_cast<std::uint32_t>(event.xclient.data.l[3]);
    }
    return std::nullopt;
}

bool XWindow::WaitForPong(std::uint32_t serial, Clock::time_point deadline)
{
    Ping(serial);
    for (;;) {
        const std::optional<std::uint32_t> pong = NextPong(deadline);
        if (!pong)
            return false;
        // A late answer to an earlier ping is skipped; the deadline is absolute, so skipping never
        // extends the wait.
        if (*pong == serial)
            return true;
    }
}

bool XWindow::WaitUntilAnswered(std::uint32_t& serial, Clock::time_point deadline)
{
    // From serial 4 this sends 5, then 6 only once 5 is answered. The caller's counter keeps each
    // advance, so a stale answer cannot match a later call.
    return WaitForPong(++serial, deadline) && WaitForPong(++serial, deadline);
}

void XWindow::RequestClose()
{
    XEvent event = ProtocolMessage(x_.display(), window_, protocols_, deleteWindow_);
    XSendEvent(x_.display(), window_, False, NoEventMask, &event);
    XFlush(x_.display());
}

} // namespace probe
