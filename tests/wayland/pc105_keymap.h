#pragma once
// The keymap of a standard PC keyboard with the US layout, as libxkbcommon
// builds it from the evdev rules, and the keys named on a command line
// found in it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

namespace wlkeys {

/* One press: the modifier keys held down, then the keys typed while they are. */
struct Chord {
    std::vector<xkb_keycode_t> held;
    std::vector<xkb_keycode_t> typed;
};

class Pc105Keymap {
public:
    Pc105Keymap(); // throws when libxkbcommon cannot build it
    /* The keymap in the text form a Wayland compositor reads. */
    std::string Text() const;
    xkb_keymap* Get() const { return keymap_.get(); }
    /* The key whose symbols include `keysymName` at the lowest level, such as
       "5" (the top row's 5), "KP_5" (the keypad's 5) or "space". */
    std::optional<xkb_keycode_t> KeyOf(const std::string& keysymName) const;
    /* "5", "56" (5 then 6), "space", "KP_5", "shift+5", "alt+h": throws
       std::invalid_argument naming what it does not know. */
    Chord ChordOf(const std::string& word) const;

private:
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> context_;
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap_;
};

/* X-style keycodes are evdev codes plus 8, the offset of the evdev rules. */
inline constexpr xkb_keycode_t kEvdevOffset = 8;

} // namespace wlkeys
