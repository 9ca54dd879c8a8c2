// The keys wl_keys types must be those of a real pc105 keyboard: X-style
// keycodes (evdev + 8), the same that Xvfb's keyboard reports.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pc105_keymap.h"

namespace {

using wlkeys::Chord;
using wlkeys::Pc105Keymap;

// A word as the command line gives it, and the single keycode it must come to.
struct NamedKey {
    const char* word;
    xkb_keycode_t keycode;
};

// Top row 1-9, 0 are 10-19; the keypad's 0-9 are 90, 87-89, 83-85, 79-81.
const NamedKey kKeys[] = {
    {"1", 10}, {"2", 11}, {"3", 12}, {"4", 13}, {"5", 14}, {"6", 15}, {"7", 16}, {"8", 17},
    {"9", 18}, {"0", 19}, {"space", 65}, {"KP_0", 90}, {"KP_1", 87}, {"KP_2", 88},
    {"KP_3", 89}, {"KP_4", 83}, {"KP_5", 84}, {"KP_6", 85}, {"KP_7", 79}, {"KP_8", 80},
    {"KP_9", 81}, {"Num_Lock", 77}, {"Return", 36}, {"Alt_L", 64},
};

// Exact equality also catches a word that yields more than one key. Printing the word tells which
// entry failed.
TEST(Pc105Keymap, EachNamedKeyIsTheKeyOfARealKeyboard)
{
    const Pc105Keymap keymap;
    for (const NamedKey& key : kKeys) {
        const Chord chord = keymap.ChordOf(key.word);
        EXPECT_TRUE(chord.held.empty()) << key.word;
        EXPECT_EQ(chord.typed, std::vector<xkb_keycode_t>{key.keycode}) << key.word;
    }
}

// X-style 50 is evdev 42, the left shift; 14 is evdev 6, the top row's 5.
TEST(Pc105Keymap, AShiftedDigitHoldsTheLeftShiftOverTheDigitsKey)
{
    const Chord chord = Pc105Keymap().ChordOf("shift+5");
    EXPECT_EQ(chord.held, std::vector<xkb_keycode_t>{50});
    EXPECT_EQ(chord.typed, std::vector<xkb_keycode_t>{14});
}

// The 0 comes after the 9 in the row, hence 19 and not 9.
TEST(Pc105Keymap, ARunOfDigitsTypesEachInTurn)
{
    EXPECT_EQ(Pc105Keymap().ChordOf("560").typed, (std::vector<xkb_keycode_t>{14, 15, 19}));
}

// Each word fails at a different step: "no_such_key" is no symbol name, "hyper" is not among the
// modifiers, and "yen" is a real symbol that no key of the us layout carries.
TEST(Pc105Keymap, AWordItDoesNotKnowIsRefusedByName)
{
    const Pc105Keymap keymap;
    for (const std::string word : {"no_such_key", "hyper+5", "yen"}) {
        try {
            keymap.ChordOf(word);
            ADD_FAILURE() << word << " was taken";
        } catch (const std::invalid_argument& error) {
            // ChordOf quotes the word or name it refuses, so a quotation mark shows that the
            // message names it.
            EXPECT_NE(std::string(error.what()).find('"'), std::string::npos) << word;
        }
    }
}

} // namespace
