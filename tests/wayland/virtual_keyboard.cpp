/*
 * Acts as a Wayland client that plugs in one virtual keyboard and types on it. The constructor
 * connects, lets Announce pick up the seat and the keyboard manager during a round trip, creates
 * the keyboard and hands over the keymap, which has to arrive before the first key. Press and
 * Release both go through Send, which keeps the local xkb state in step with the keys sent and
 * passes on modifier changes. Flush only pushes requests out, while Sync also waits for the
 * compositor to work through them. A broken connection surfaces from either as an exception.
 */
#include "virtual_keyboard.h"

#include <cstring>
#include <ctime>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "pc105_keymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace wlkeys {

namespace {

/* The compositor maps the keymap from a file it is handed; a memfd is one
   that lives in memory only. The text ends with its NUL, as keymaps do. */
int KeymapFile(const std::string& text)
{
    const int fd = memfd_create("pc105-us-keymap", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
    const char* data = text.c_str();
    // The extra byte is the closing NUL; the size announced in the constructor counts it too, and
    // the two must agree.
    std::size_t left = text.size() + 1;
    // A write may take only part of the data, so the loop goes on from where the last one stopped.
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written <= 0) {
            close(fd);
            throw std::runtime_error("could not write the keymap out");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return fd;
}

/* Key times share one clock with millisecond steps; the base is free. */
std::uint32_t NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12345. The cast wraps around after some 49 days, which does no
    // harm where only differences count.
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

// Called once for each global the compositor offers, while the constructor waits in its round
// trip; `self` is the keyboard being constructed.
void VirtualKeyboard::Announce(void* self, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t)
{
    auto* keyboard = static_cast<VirtualKeyboard*>(self);
    // The first seat wins; a later one is passed over. Version 1 is asked for because nothing
    // newer is used.
    if (!keyboard->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
        keyboard->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboard->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

VirtualKeyboard::VirtualKeyboard(const Pc105Keymap& keymap)
    : state_(xkb_state_new(keymap.Get()), xkb_state_unref)
{
    if (!state_)
        throw std::runtime_error("libxkbcommon could not make a keyboard state");
    display_ = wl_display_connect(nullptr);
    if (!display_)
        throw std::runtime_error("cannot connect to the Wayland compositor (is WAYLAND_DISPLAY set?)");
    // Static because libwayland keeps the pointer rather than a copy, so the listener must outlive
    // this constructor.
    static const wl_registry_listener listener = {&VirtualKeyboard::Announce, &VirtualKeyboard::Withdraw};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // Announce runs inside this call, so seat_ and manager_ can be judged only after it.
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the Wayland compositor did not answer");
    if (!seat_)
        throw std::runtime_error("the Wayland compositor has no seat");
    if (!manager_)
        throw std::runtime_error("the Wayland compositor offers no virtual keyboards"
                                 " (zwp_virtual_keyboard_manager_v1)");
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    const std::string text = keymap.Text();
    const int fd = KeymapFile(text);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(text.size() + 1));
    close(fd); // the request has taken its own copy of the descriptor
    // Waits until the keymap has been taken in, so that a refusal shows here and not at the first
    // key.
    Sync();
}

VirtualKeyboard::~VirtualKeyboard()
{
    if (keyboard_)
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_)
        zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_) {
        // Disconnecting does not send what is still buffered, so this round trip delivers the
        // destroy requests first. Its result is ignored, as the connection may already be gone.
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

void VirtualKeyboard::Press(xkb_keycode_t key)
{
    Send(key, WL_KEYBOARD_KEY_STATE_PRESSED, XKB_KEY_DOWN);
}

void VirtualKeyboard::Release(xkb_keycode_t key)
{
    Send(key, WL_KEYBOARD_KEY_STATE_RELEASED, XKB_KEY_UP);
}

void VirtualKeyboard::Send(xkb_keycode_t key, std::uint32_t state, xkb_key_direction direction)
{
    // The protocol wants evdev codes: 14 goes out as 6. The subtraction is unsigned, so a key
    // below 8 would wrap around.
    zwp_virtual_keyboard_v1_key(keyboard_, NowMilliseconds(), key - kEvdevOffset, state);
    const auto changed = static_cast<xkb_state_component>(
        xkb_state_update_key(state_.get(), key, direction));
    // Pressing shift (50) changes the effective modifiers and is followed by a modifiers request;
    // a plain 14 changes none and is not. Without the request the window would see shift+5 as an
    // unshifted 5.
    if (changed & (XKB_STATE_MODS_EFFECTIVE | XKB_STATE_LAYOUT_EFFECTIVE))
        zwp_virtual_keyboard_v1_modifiers(
            keyboard_, xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    // Sent at once, or keys would gather in the buffer and lose the caller's pacing.
    Flush();
}

void VirtualKeyboard::Flush()
{
    if (wl_display_flush(display_) < 0)
        throw std::runtime_error("the Wayland connection broke");
}

void VirtualKeyboard::Sync()
{
    // The compositor handles requests in order, so its answer to this one means that all earlier
    // ones are done.
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the Wayland compositor refused a key (connection closed)");
}

void VirtualKeyboard::WaitUntilClosed()
{
    // Each call blocks until events arrive and fails once the connection is closed, which ends the
    // loop.
    while (wl_display_dispatch(display_) >= 0) {
    }
}

} // namespace wlkeys
