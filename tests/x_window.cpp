#include "x_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

namespace probe {

XWindow::XWindow(unsigned long window) : window_(window)
{
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return;
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    // Answers to pings are sent to the root window, and only to the client
    // that redirects its children's structure, as a window manager does.
    // Without a manager on the test's own display, that is this probe.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask | SubstructureRedirectMask);
    XSync(display_, False);
}

XWindow::~XWindow()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XWindow::Press(char key)
{
    KeySym symbol = NoSymbol;
    if (key >= '0' && key <= '9')
        symbol = XK_0 + static_cast<KeySym>(key - '0');
    else if (key == ' ')
        symbol = XK_space;
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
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
    XEvent event = ProtocolMessage(display_, window_, protocols_, ping_);
    event.xclient.data.l[3] = serial;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
}

std::optional<std::uint32_t> XWindow::NextPong(Clock::time_point deadline)
{
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping_)
                return static_cast<std::uint32_t>(event.xclient.data.l[3]);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
}

bool XWindow::WaitForPong(std::uint32_t serial, Clock::time_point deadline)
{
    Ping(serial);
    for (;;) {
        const std::optional<std::uint32_t> pong = NextPong(deadline);
        if (!pong)
            return false;
        if (*pong == serial)
            return true;
    }
}

bool XWindow::WaitUntilAnswered(std::uint32_t& serial, Clock::time_point deadline)
{
    return WaitForPong(++serial, deadline) && WaitForPong(++serial, deadline);
}

void XWindow::RequestClose()
{
    XEvent event = ProtocolMessage(display_, window_, protocols_, deleteWindow_);
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace probe
