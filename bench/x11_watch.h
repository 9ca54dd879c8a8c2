#pragma once
// Watches an X server for the first paint of a top-level window with a
// given title, and plays keys into a window as a keyboard would.

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "child_process.h"
#include "xtest_client.h"

namespace kakeru::bench {

struct PaintedWindow {
    Window window;
    Clock::time_point mappedAt;
    Clock::time_point paintedAt;
};

class X11Watch {
public:
    X11Watch(); // the display of $DISPLAY; throws when it or DAMAGE is missing
    X11Watch(const X11Watch&) = delete;
    X11Watch& operator=(const X11Watch&) = delete;
    ~X11Watch();

    /* Waits for the first damage to a mapped top-level window titled `title`
       that was created after this watch started or after the last call. */
    std::optional<PaintedWindow> WaitForPaint(const std::string& title,
                                              std::chrono::milliseconds timeout);
    /* There is no window manager: give the window the keyboard ourselves. */
    void Focus(Window window);
    /* Presses and releases one key by X key code, as the keyboard would. */
    void PressKey(unsigned keyCode);
    /* The X key code of a key symbol such as "space" or "5". */
    unsigned KeyCodeOf(const char* keySymbolName);

private:
    struct TopLevel {
        Damage damage = 0;
        bool mapped = false;
        Clock::time_point mappedAt;
    };

    std::optional<PaintedWindow> Handle(const XEvent& event, const std::string& title);
    std::string TitleOf(Window window);
    void ForgetAll();

    testing::XTestClient x_;
    Display* display_ = x_.display();
    Window root_ = 0;
    int damageEventBase_ = 0;
    Atom netWmName_ = 0;
    Atom utf8String_ = 0;
    std::map<Window, TopLevel> topLevels_;
};

} // namespace kakeru::bench
