"""With no sound to be had, KAKERU still plays a whole game: five questions
are answered key by key, each key answered promptly also around the first
sound, the rest time out, and the result of five correct answers shows. A
missing library or entry must be reported once on stderr, naming the file,
and nothing must be heard after."""
import os
import re
import shutil

import pytest

ANSWERED = 5
# A hang bound, generous for a busy machine: a window that keeps up answers
# a key in a few milliseconds, and the slowest answer is printed. A first
# sound that blocks the window for seconds (a device that hangs on opening)
# fails.
PROMPT_MS = 5000


def alone(kakeru, work):
    """A copy of KAKERU alone, no libchime anywhere it looks."""
    kakeru.alone(os.path.join(work, "alone"))


def beside_a_library_without_its_entry(kakeru, work):
    folder = kakeru.alone(os.path.join(work, "alone"))
    shutil.copy(os.environ["KAKERU_CHIME_NO_ENTRY"], os.path.join(folder, "libchime.so"))


def no_device(kakeru, work):
    """As on a machine with no sound card, whatever this one has: no sound
    server to reach and no ALSA device configured."""
    config = os.path.join(work, "asound.conf")
    open(config, "w").close()
    kakeru.env.pop("SDL_AUDIODRIVER")
    kakeru.env.update(PULSE_SERVER="unix:/nonexistent", PIPEWIRE_REMOTE="/nonexistent",
                      ALSA_CONFIG_PATH=config)


def unknown_driver(kakeru, work):
    kakeru.env["SDL_AUDIODRIVER"] = "nonexistent"


def device_fails(kakeru, work):
    kakeru.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/nonexistent/folder/heard.raw")


# case: how the sound is taken away, and the messages KAKERU must give
# (each a pattern that must match one line of its own; none for the rest).
CASES = {
    "no_library": (alone, [r"libchime\.so"]),
    "no_entry": (beside_a_library_without_its_entry, [r"P_PlayWave"]),
    "no_device": (no_device, []),
    "unknown_driver": (unknown_driver, []),
    "device_fails": (device_fails, []),
}


@pytest.mark.parametrize("case", CASES)
def test_plays_on_without_sound(kakeru, work, case):
    take_sound_away, messages = CASES[case]
    take_sound_away(kakeru, work)
    # What a disk "device" would hear; nothing may come out when there is no
    # library.
    heard = kakeru.sound_goes_to_disk() if messages else None

    kakeru.shows_its_title()
    # The first sound is asked for at the second digit.
    slowest_ms, typing = kakeru.answers(ANSWERED)
    print(f"{case}: {typing}")
    assert slowest_ms < PROMPT_MS, f"a key took {slowest_ms} ms to be answered"
    # The questions left time out, each with the wrong-answer sound.
    kakeru.waits_for(f"result:{ANSWERED}", 60, f"no result screen with {ANSWERED} correct answers")
    kakeru.returns_to_title()
    assert kakeru.runs(), "KAKERU did not survive the game"

    said = [line for line in kakeru.output().splitlines() if line.startswith("KAKERU:")]
    assert len(said) == len(messages), f"{len(said)} messages from KAKERU, not {len(messages)}: {said}"
    for line, pattern in zip(said, messages):
        assert re.search(pattern, line), f"the message does not say {pattern}: {line}"
    if messages:
        assert kakeru.output().count("libchime.so") == 1, "the message does not name libchime.so once"
        assert not os.path.exists(heard), "something was played"
        print(f"the one message: {kakeru.output()}")
