#pragma once
// From a key press as the toolkit reports it to the key code the game reads,
// by the table of game keys (key_codes.h).

#include <cstdint>

#include <Qt>

#include "key_codes.h"

class QKeyEvent;

namespace kakeru {

/* What the platform says about the physical key, where it says anything. */
enum class NativeKeys {
    XkbKeycodes,        // X11 and Wayland: X keycodes (GameKey::xkbKeycode)
    WindowsVirtualKeys, // Windows: virtual-key codes (GameKey::windowsVirtualKey)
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
