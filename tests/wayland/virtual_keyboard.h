#pragma once
// A keyboard that a Wayland compositor takes for a real one: it announces
// its keymap, then presses and releases keys by their evdev codes, so that
// the focused window gets the keycodes a physical keyboard would give it.
// The compositor leaves the modifier state to such a keyboard, so it keeps
// one, as the keyboard driver of a real one does, and sends it on whenever
// a modifier key changes it.

#include <cstdint>
#include <memory>

#include <xkbcommon/xkbcommon.h>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace wlkeys {

class Pc105Keymap;

class VirtualKeyboard {
public:
    /* Connects to $WAYLAND_DISPLAY and hands the compositor the keymap.
       Throws when there is no compositor, no seat, or no virtual keyboards. */
    explicit VirtualKeyboard(const Pc105Keymap& keymap);
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;
    ~VirtualKeyboard();

    void Press(xkb_keycode_t key);
    void Release(xkb_keycode_t key);
    /* Returns once the compositor has handled every key sent so far; throws
       if the connection broke. */
    void Sync();
    /* Returns when the compositor closes the connection. */
    void WaitUntilClosed();

private:
    static void Announce(void* self, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void Withdraw(void*, wl_registry*, std::uint32_t) {}
    void Send(xkb_keycode_t key, std::uint32_t state, xkb_key_direction direction);
    void Flush();

    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state_;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

} // namespace wlkeys
