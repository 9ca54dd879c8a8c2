"""Plays one whole game of the built KAKERU with real key events, on X11
under Xvfb and natively on Wayland under a headless sway, with the
keyboard's standard keymap: the title must show; twelve questions are
answered right, each first tried on the keypad (with NumLock off for half
of them and on for the others), which must not count, then typed with Shift
on one digit, which must; one is answered wrong and two more right. The
game screen must then show exactly those answers, and, left alone, a
question that timed out. A whole game after the Space the result of 14
correct answers must show, never sooner; Space then leads back to the
title, and the close box ends the program cleanly. Set KAKERU_SCREENSHOTS
to a folder to keep a picture of each screen."""
import time

import pytest

TRIED_ON_KEYPAD = 12
ANSWERED_LATER = 2
# Timers come late on a busy machine, never early; this much is allowed for
# the Space's way to the window.
EARLY_MS = 500


def key_plan(probe):
    """The keys of the game, and the digits of the answers that count."""
    keys, counted = [], ""
    for i, answer in enumerate(probe.answers(TRIED_ON_KEYPAD)):
        tens, ones = answer
        # Half the keypad tries with NumLock on, where the keypad types digits.
        if i == TRIED_ON_KEYPAD // 2:
            keys.append("Num_Lock")
        keys += [f"KP_{tens}", f"KP_{ones}"]
        keys += [f"shift+{tens}", ones] if i % 2 == 0 else [tens, f"shift+{ones}"]
        counted += answer
    keys.append("Num_Lock")
    wrong = probe.wrong(TRIED_ON_KEYPAD)
    later = probe.answer_keys(ANSWERED_LATER, TRIED_ON_KEYPAD + 1)
    keys += [wrong, later]
    return keys, counted + wrong + later


@pytest.mark.parametrize("platform", ["x11", "wayland"], indirect=True)
def test_plays_a_whole_game(kakeru, probe):
    kakeru.shows_its_title()
    kakeru.shoot("title")
    keys, counted = key_plan(probe)

    kakeru.presses("space")
    started = time.monotonic()
    kakeru.presses(*keys)
    kakeru.waits_for(f"game:{counted}", 10,
                     f"the game screen does not show the answers typed ({counted}), keypad ignored")
    kakeru.shoot("game")

    # Left alone, the question times out: the next one shows, the last
    # answer stays.
    at = kakeru.waits_for(f"timedout:{counted}", 20, "no question timed out on the game screen")
    print(f"a question timed out, seen {elapsed_ms(started)} ms after the Space (at {at})")

    correct = TRIED_ON_KEYPAD + ANSWERED_LATER
    kakeru.waits_for(f"result:{correct}", 60, f"no result screen with {correct} correct answers")
    seen_ms, game_ms = elapsed_ms(started), probe.game_ms()
    print(f"result screen seen {seen_ms} ms after the Space; a game lasts {game_ms} ms")
    assert seen_ms >= game_ms - EARLY_MS, f"the game ended after only {seen_ms} ms"
    kakeru.shoot("result")

    kakeru.returns_to_title()
    kakeru.closes_cleanly()


def elapsed_ms(since):
    return round((time.monotonic() - since) * 1000)
