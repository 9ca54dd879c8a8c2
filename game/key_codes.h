#pragma once
// The keys the game reads, each with its code in the game (what
// Form1_KeyDown gets) and the code of the same physical key on each
// platform's keyboard. The window turns a platform's code into the game's
// with this table; plain numbers, so it needs no toolkit.

#include <cstdint>

namespace kakeru {

/* Game key codes are the key's character code. */
inline constexpr std::uint16_t kNoGameKey = 0; // every key the game has no use for
inline constexpr std::uint16_t kSpaceKey = 32;
inline constexpr std::uint16_t kDigit0Key = 48;
inline constexpr std::uint16_t kDigit9Key = 57;

/* The game key code of the top-row digit 0 to 9. */
constexpr std::uint16_t DigitGameKey(std::int32_t digit)
{
    return static_cast<std::uint16_t>(kDigit0Key + digit);
}

constexpr bool IsDigitGameKey(std::uint16_t keyCode)
{
    return keyCode >= kDigit0Key && keyCode <= kDigit9Key;
}

/* One key, by its code in the game and on each platform. A platform's code
   names the physical key, the same on every layout, so that a digit counts
   whatever the layout makes of it. */
struct GameKey {
    std::uint16_t game;
    std::uint32_t xkbKeycode;        // X11 and Wayland: the X keycode (evdev code + 8)
    std::uint32_t windowsVirtualKey; // Windows: the virtual-key code
};

inline constexpr GameKey kGameKeys[] = {
    {kSpaceKey, 65, 0x20},
    {DigitGameKey(1), 10, 0x31},
    {DigitGameKey(2), 11, 0x32},
    {DigitGameKey(3), 12, 0x33},
    {DigitGameKey(4), 13, 0x34},
    {DigitGameKey(5), 14, 0x35},
    {DigitGameKey(6), 15, 0x36},
    {DigitGameKey(7), 16, 0x37},
    {DigitGameKey(8), 17, 0x38},
    {DigitGameKey(9), 18, 0x39},
    {DigitGameKey(0), 19, 0x30},
};

/* A platform's code as one column of the table: &GameKey::xkbKeycode, … */
using PlatformKeyCode = std::uint32_t GameKey::*;

/* The game key code of a platform's key code; kNoGameKey for a key the game
   does not read, and for 0, which is no key on any platform. */
constexpr std::uint16_t GameKeyOf(PlatformKeyCode platform, std::uint32_t code)
{
    for (const GameKey& key : kGameKeys)
        if (code != 0 && key.*platform == code)
            return key.game;
    return kNoGameKey;
}

/* The platform's key code that gives a game key code; 0 if none does. */
constexpr std::uint32_t PlatformKeyOf(PlatformKeyCode platform, std::uint16_t gameKeyCode)
{
    for (const GameKey& key : kGameKeys)
        if (key.game == gameKeyCode)
            return key.*platform;
    return 0;
}

} // namespace kakeru
