/*
 * Follows windows created directly under the root through mapping to their first damage, and
 * reports the one that is mapped and bears the wanted title. WaitForPaint feeds events to Handle,
 * which keeps the state of each window in topLevels_; ForgetAll clears that state and the event
 * queue after each wait. A program must therefore be started after the previous wait has returned,
 * or its creation event may be dropped.
 */
#include "x11_watch.h"

#include <stdexcept>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace kakeru::bench {

namespace {

/* Windows of programs that were killed raise errors we do not care about. */
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

X11Watch::X11Watch()
{
    if (!x_.IsOpen())
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &damageErrorBase))
        throw std::runtime_error("the X server has no DAMAGE extension");
    if (!x_.HasXTest())
        throw std::runtime_error("the X server has no XTEST extension");
    // Xlib's default handler ends the process on an error such as BadWindow; this replaces it for
    // the whole process.
    XSetErrorHandler(IgnoreXError);
    root_ = DefaultRootWindow(display_);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // Waits until the server has processed the selection, so that windows created from here on are
    // reported.
    XSync(display_, False);
}

X11Watch::~X11Watch()
{
    ForgetAll();
}

std::optional<PaintedWindow> X11Watch::WaitForPaint(const std::string& title,
                                                    std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    XEvent event;
    while (x_.NextEvent(event, deadline)) {
        if (std::optional<PaintedWindow> painted = Handle(event, title)) {
            ForgetAll();
            return painted;
        }
    }
    ForgetAll();
    return std::nullopt;
}

std::optional<PaintedWindow> X11Watch::Handle(const XEvent& event, const std::string& title)
{
    const Clock::time_point now = Clock::now();
    if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
        TopLevel& topLevel = topLevels_[event.xcreatewindow.window];
        // Asked for at creation and flushed at once, to be in place before the program maps and
        // paints the window.
        topLevel.damage = XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
        XFlush(display_);
    } else if (event.type == MapNotify && topLevels_.count(event.xmap.window)) {
        TopLevel& topLevel = topLevels_[event.xmap.window];
        topLevel.mapped = true;
        topLevel.mappedAt = now;
    } else if (event.type == DestroyNotify) {
        // The server frees the damage object along with its window, so only the entry has to go.
        topLevels_.erase(event.xdestroywindow.window);
    } else if (event.type == damageEventBase_ + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        auto found = topLevels_.find(damage.drawable);
        if (found == topLevels_.end())
            return std::nullopt;
        if (found->second.mapped && TitleOf(damage.drawable) == title)
            return PaintedWindow{damage.drawable, found->second.mappedAt, now};
        // XDamageReportNonEmpty reports only a change from empty to non-empty. Without emptying
        // the region here, a window painted before it has its title would not be reported again.
        XDamageSubtract(display_, damage.damage, None, None); // not yet: wait for the next one
        XFlush(display_);
    }
    return std::nullopt;
}

std::string X11Watch::TitleOf(Window window)
{
    // WM_NAME stands in when the UTF-8 title is missing or empty. The 1024 below counts 32-bit
    // units, so at most 4096 bytes are read.
    for (const auto& [property, type] : {std::pair<Atom, Atom>{netWmName_, utf8String_}, {XA_WM_NAME, AnyPropertyType}}) {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, bytesAfter = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actualType,
                               &format, &items, &bytesAfter, &data) == Success && data) {
            std::string text(reinterpret_cast<char*>(data), items);
            XFree(data);
            if (!text.empty())
                return text;
        }
    }
    return {};
}

void X11Watch::ForgetAll()
{
    for (auto& [window, topLevel] : topLevels_)
        if (topLevel.damage)
            XDamageDestroy(display_, topLevel.damage);
    topLevels_.clear();
    XSync(display_, True); // drop what is still queued about them
}

void X11Watch::Focus(Window window)
{
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // Returns only once the server has handled the focus request.
    XSync(display_, False);
}

void X11Watch::PressKey(unsigned keyCode)
{
    x_.PressKey(keyCode);
}

unsigned X11Watch::KeyCodeOf(const char* keySymbolName)
{
    return x_.KeyCodeOf(keySymbolName);
}

} // namespace kakeru::bench
