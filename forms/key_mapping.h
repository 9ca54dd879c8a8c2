#pragma once
// From a key press as the toolkit reports it to the key code the game reads:
// 32 for Space, 48-57 for the main keyboard's digits 0-9.

#include <cstdint>

#include <Qt>

class QKeyEvent;

namespace kakeru {

/* A code the game does not act on, for every key it has no use for. */
inline constexpr std::uint16_t kNoGameKey = 0;

/* X keycodes of the main keyboard: 10-18 are the digits 1-9, 19 is 0. */
inline constexpr std::uint32_t kXkbDigit1 = 10;
inline constexpr std::uint32_t kXkbDigit0 = 19;
inline constexpr std::uint32_t kXkbSpace = 65;

/* What the platform says about the physical key, where it says anything. */
enum class NativeKeys {
    XkbKeycodes,        // X11 and Wayland: X keycodes, the same on every layout
    WindowsVirtualKeys, // Windows: virtual-key codes, digits 0x30-0x39 on every layout
    Unknown,            // offscreen and others: only Qt's key code is trusted
};

struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    std::uint32_t nativeScanCode = 0;
    std::uint32_t nativeVirtualKey = 0;
};

/* A top-row digit counts as its digit whatever the modifiers and the layout;
   keypad digits never count. */
std::uint16_t GameKeyCode(const KeyPress& press, NativeKeys native);

KeyPress KeyPressOf(const QKeyEvent& event);

/* The kind of native codes the running platform plugin delivers. */
NativeKeys NativeKeysOfThisPlatform();

} // namespace kakeru
