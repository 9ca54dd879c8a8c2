// Types keys into the focused window of a Wayland compositor as a real
// pc105 keyboard with the US layout would, for the end-to-end tests.
//
//   wl_keys [--rate KEYS_PER_SECOND] WORD...
//   wl_keys --stay
//
// Each argument holds words split at spaces. A word is a key symbol naming
// the key it is on ("5" is the top row's 5, "KP_5" the keypad's 5, "space",
// "Return", "Down", "Num_Lock"), a run of digits typed one after the other
// ("56"), and either may follow modifiers held down meanwhile ("shift+5",
// "alt+h", "ctrl+shift+5"). Keys go out at the rate given (default 20 a
// second; 0 sends them at once), and wl_keys returns once the compositor
// has handled the last one. On a word it does not know it types nothing.
//
// A seat without a keyboard has no keyboard for its windows either: the
// first keys of a keyboard that has just appeared reach no window, because
// the window is only then told that there is one. So a session starts
// `wl_keys --stay` first, which plugs in a keyboard, says "ready" and stays
// until it is stopped, as the keyboard of a desktop is always there.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc105_keymap.h"
#include "virtual_keyboard.h"

namespace {

constexpr double kDefaultRate = 20;

struct Request {
    double keysPerSecond = kDefaultRate;
    bool stay = false;
    std::vector<std::string> words;
};

Request RequestOf(int argc, char* argv[])
{
    Request request;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stay" && argc == 2) {
            request.stay = true;
            return request;
        }
        if (arg == "--rate" && i + 1 < argc) {
            request.keysPerSecond = std::stod(argv[++i]);
            if (request.keysPerSecond < 0)
                throw std::invalid_argument("the rate cannot be negative");
            continue;
        }
        std::istringstream words(arg);
        for (std::string word; words >> word;)
            request.words.push_back(word);
    }
    if (request.words.empty())
        throw std::invalid_argument("no keys given");
    return request;
}

class Pacer {
public:
    explicit Pacer(double keysPerSecond)
        : interval_(keysPerSecond > 0 ? std::chrono::duration<double>(1 / keysPerSecond)
                                      : std::chrono::duration<double>::zero()) {}

    /* Waits for the moment of the next key: the rate holds over the whole
       run, however long each key took to send. */
    void NextKey()
    {
        if (started_)
            std::this_thread::sleep_until(next_);
        started_ = true;
        next_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval_);
    }

private:
    std::chrono::duration<double> interval_;
    std::chrono::steady_clock::time_point next_;
    bool started_ = false;
};

void Type(wlkeys::VirtualKeyboard& keyboard, const wlkeys::Chord& chord, Pacer& pacer)
{
    for (const xkb_keycode_t key : chord.typed) {
        pacer.NextKey();
        for (const xkb_keycode_t modifier : chord.held)
            keyboard.Press(modifier);
        keyboard.Press(key);
        keyboard.Release(key);
        for (auto modifier = chord.held.rbegin(); modifier != chord.held.rend(); ++modifier)
            keyboard.Release(*modifier);
    }
}

} // namespace

int main(int argc, char* argv[])
try {
    const Request request = RequestOf(argc, argv);
    const wlkeys::Pc105Keymap keymap;
    if (request.stay) {
        wlkeys::VirtualKeyboard keyboard(keymap);
        std::printf("ready\n");
        std::fflush(stdout);
        keyboard.WaitUntilClosed();
        return EXIT_SUCCESS;
    }
    std::vector<wlkeys::Chord> chords;
    for (const std::string& word : request.words)
        chords.push_back(keymap.ChordOf(word)); // all checked before the first key goes out
    wlkeys::VirtualKeyboard keyboard(keymap);
    Pacer pacer(request.keysPerSecond);
    for (const wlkeys::Chord& chord : chords)
        Type(keyboard, chord, pacer);
    keyboard.Sync();
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "wl_keys: %s\n", error.what());
    std::fprintf(stderr, "usage: wl_keys [--rate KEYS_PER_SECOND] WORD...  (words such as 5, 56,"
                         " space, KP_5, shift+5)\n       wl_keys --stay\n");
    return 2;
}
