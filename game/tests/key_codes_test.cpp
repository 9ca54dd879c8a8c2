// The keys of a pc105 keyboard on X11/Wayland and on Windows, and the game
// key code each must give, both ways. The codes are written out here from
// the keyboards, not taken from the game's table.

#include <cstdint>

#include <gtest/gtest.h>

#include "key_codes.h"

namespace kakeru {
namespace {

struct KeyCase {
    const char* key;
    std::uint32_t xkbKeycode;
    std::uint32_t windowsVirtualKey;
    std::uint16_t game; // 0: the game has no use for it
};

constexpr KeyCase kKeys[] = {
    {"Space", 65, 0x20, ' '}, {"1", 10, 0x31, '1'}, {"2", 11, 0x32, '2'}, {"3", 12, 0x33, '3'},
    {"4", 13, 0x34, '4'},     {"5", 14, 0x35, '5'}, {"6", 15, 0x36, '6'}, {"7", 16, 0x37, '7'},
    {"8", 17, 0x38, '8'},     {"9", 18, 0x39, '9'}, {"0", 19, 0x30, '0'},
    {"A", 38, 0x41, 0},       {"minus", 20, 0xBD, 0}, {"Return", 36, 0x0D, 0},
    {"keypad 5", 84, 0x65, 0}, {"no key", 0, 0, 0},
};

TEST(KeyCodesTest, EachPlatformsKeyGivesItsGameKeyAndBack)
{
    for (const KeyCase& k : kKeys) {
        EXPECT_EQ(GameKeyOf(&GameKey::xkbKeycode, k.xkbKeycode), k.game) << k.key;
        EXPECT_EQ(GameKeyOf(&GameKey::windowsVirtualKey, k.windowsVirtualKey), k.game) << k.key;
        if (k.game == 0)
            continue;
        EXPECT_EQ(PlatformKeyOf(&GameKey::xkbKeycode, k.game), k.xkbKeycode) << k.key;
        EXPECT_EQ(PlatformKeyOf(&GameKey::windowsVirtualKey, k.game), k.windowsVirtualKey) << k.key;
    }
    EXPECT_EQ(PlatformKeyOf(&GameKey::xkbKeycode, 'A'), 0u);
}

} // namespace
} // namespace kakeru
