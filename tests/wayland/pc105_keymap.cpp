/*
 * Answers every question from one keymap, built in the constructor and not changed afterwards.
 * ChordOf takes a command-line word apart: the modifiers before each plus sign go into the held
 * keys, what remains into the typed ones. Each name is turned into a keycode by KeyOf, which walks
 * the keymap's keycodes and asks LevelOf where the wanted symbol sits on each. A name with no key
 * comes back from KeyOf as nullopt, and ChordOf turns that into an exception.
 */
#include "pc105_keymap.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace wlkeys {

namespace {

// ChordOf dereferences what KeyOf finds for these names without a check, so a name added here must
// exist in the keymap.
const std::map<std::string, std::string> kModifierKeys = {
    {"shift", "Shift_L"},
    {"ctrl", "Control_L"},
    {"alt", "Alt_L"},
};

// A lone digit is no run: "5" is looked up as a name like any other and yields the same key.
bool IsDigitRun(const std::string& word)
{
    if (word.size() < 2)
        return false;
    for (const char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

/* The lowest shift level of `key` in the first layout that yields `wanted`. */
std::optional<xkb_level_index_t> LevelOf(xkb_keymap* keymap, xkb_keycode_t key, xkb_keysym_t wanted)
{
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* symbols = nullptr;
        // One level may yield several symbols at once, so all are compared. The array belongs to
        // the keymap and must not be freed.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &symbols);
        for (int i = 0; i < count; ++i)
            if (symbols[i] == wanted)
                return level;
    }
    return std::nullopt;
}

} // namespace

// The flag keeps the XKB_DEFAULT_ environment variables out, so that a user's own keyboard
// settings do not alter the layout.
Pc105Keymap::Pc105Keymap()
    : context_(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref),
      keymap_(nullptr, xkb_keymap_unref)
{
    if (!context_)
        throw std::runtime_error("libxkbcommon could not make a context");
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap_)
        throw std::runtime_error("libxkbcommon could not build the pc105 keymap with the us layout"
                                 " (is xkb-data installed?)");
}

std::string Pc105Keymap::Text() const
{
    // The string is allocated with malloc, hence free as its deleter.
    std::unique_ptr<char, void (*)(void*)> text(
        xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1), free);
    if (!text)
        throw std::runtime_error("libxkbcommon could not write the keymap out");
    return text.get();
}

std::optional<xkb_keycode_t> Pc105Keymap::KeyOf(const std::string& keysymName) const
{
    const xkb_keysym_t wanted = xkb_keysym_from_name(keysymName.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol)
        return std::nullopt;
    std::optional<xkb_keycode_t> best;
    xkb_level_index_t bestLevel = 0;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_.get());
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get()); key <= last; ++key) {
        const std::optional<xkb_level_index_t> level = LevelOf(keymap_.get(), key, wanted);
        // The strict comparison leaves a tie with the lowest keycode. Only the key is returned,
        // not its level: "percent" gives 14, the key of "5", without the shift it needs.
        if (level && (!best || *level < bestLevel)) {
            best = key;
            bestLevel = *level;
        }
    }
    return best;
}

Chord Pc105Keymap::ChordOf(const std::string& word) const
{
    Chord chord;
    std::string rest = word;
    // A plus sign with nothing after it does not separate. For "shift+5" it is at 5 and 6 < 7, so
    // "shift" is held and "5" remains.
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
        const auto modifier = kModifierKeys.find(rest.substr(0, plus));
        if (modifier == kModifierKeys.end())
            throw std::invalid_argument("unknown modifier in \"" + word + "\" (shift, ctrl or alt)");
        chord.held.push_back(*KeyOf(modifier->second));
        rest = rest.substr(plus + 1);
    }
    std::vector<std::string> names;
    if (IsDigitRun(rest))
        for (const char digit : rest)
            names.emplace_back(1, digit);
    else
        names.push_back(rest);
    for (const std::string& name : names) {
        const std::optional<xkb_keycode_t> key = KeyOf(name);
        if (!key)
            throw std::invalid_argument("no key \"" + name + "\" on a pc105 keyboard with the us layout");
        chord.typed.push_back(*key);
    }
    return chord;
}

} // namespace wlkeys
