#pragma once
// A client of the X server that types as a keyboard does, through XTest,
// and waits for the server's events with a deadline. The probe of the
// end-to-end tests and the benchmarks build on it. No Xlib here, so that
// its macros stay out of the toolkit code that includes this.

#include <chrono>

struct _XDisplay;
union _XEvent;

namespace kakeru::testing {

class XTestClient {
public:
    using Clock = std::chrono::steady_clock;

    /* Opens the display named by DISPLAY; IsOpen() tells whether it worked. */
    XTestClient();
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    bool HasXTest() const;
    _XDisplay* display() const { return display_; }

    /* Presses and releases one key by X keycode. */
    void PressKey(unsigned keyCode);
    /* The X keycode of a key symbol such as "space" or "5"; 0 if the
       keyboard has no such key. */
    unsigned KeyCodeOf(const char* keySymbolName) const;
    /* Takes the next event from the server into `event`, waiting for one
       until `deadline`; false if none came by then. */
    bool NextEvent(_XEvent& event, Clock::time_point deadline);

private:
    _XDisplay* display_ = nullptr;
};

} // namespace kakeru::testing
