#pragma once
// The probe's own connection to the X server: real key events through XTest,
// and the window manager's messages to KAKERU's window, which no window
// manager sends under a bare Xvfb.

#include <chrono>
#include <cstdint>
#include <optional>

#include "xtest_client.h"

namespace probe {

class XWindow {
public:
    using Clock = kakeru::testing::XTestClient::Clock;

    /* Opens the display named by DISPLAY; IsOpen() tells whether it worked. */
    explicit XWindow(unsigned long window);
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    bool IsOpen() const { return x_.IsOpen(); }

    /* Presses and releases a top-row digit key ('0'-'9') or Space (' ').
       Returns false for any other character. */
    bool Press(char key);

    /* Asks the window to answer a ping; the answer carries `serial` back. */
    void Ping(std::uint32_t serial);

    /* The serial of the next answer to a ping, or nothing if none came by `deadline`. */
    std::optional<std::uint32_t> NextPong(Clock::time_point deadline);

    /* Answers come from the window's event loop, so once a ping sent after a
       key is answered twice in turn, the key has been handled. Returns false
       if the window did not answer by `deadline`. */
    bool WaitUntilAnswered(std::uint32_t& serial, Clock::time_point deadline);

    /* What a window manager sends when the player clicks the close box. */
    void RequestClose();

private:
    bool WaitForPong(std::uint32_t serial, Clock::time_point deadline);

    kakeru::testing::XTestClient x_;
    unsigned long window_;
    unsigned long protocols_ = 0;
    unsigned long ping_ = 0;
    unsigned long deleteWindow_ = 0;
};

} // namespace probe
