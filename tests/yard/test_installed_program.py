"""The installed KAKERU, into a prefix and from the Debian package, started
from an unrelated folder with SDL's disk audio: its window carries the
desktop entry's StartupWMClass, a game is started and an answer typed, and
the sound library mapped into the running program must be the installed
one, and the answer's sound must have been played. Then the window is
closed, and the program must end cleanly."""
import os
import re

import pytest

from .processes import run
from .waiting import wait_until

# case: where ctest says that install put the program, its library and
# its desktop entry ("PROGRAM|LIBRARY|DESKTOP_ENTRY").
CASES = {"into_a_prefix": "KAKERU_INSTALLED_INTO_A_PREFIX", "from_the_package": "KAKERU_INSTALLED_FROM_THE_PACKAGE"}


def mapped_chime(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({match for line in maps for match in re.findall(r"/\S*libchime\S*", line)})


def played(sound):
    """Whether anything but silence reached the sound file."""
    if not os.path.exists(sound):
        return False
    with open(sound, "rb") as heard:
        return heard.read().strip(b"\0") != b""


@pytest.mark.parametrize("case", CASES)
def test_installed_program_plays(kakeru, work, case):
    program, library, desktop_entry = os.environ[CASES[case]].split("|")
    program, library = os.path.realpath(program), os.path.realpath(library)
    with open(desktop_entry) as entry:
        found = re.search(r"^StartupWMClass=(.*)$", entry.read(), re.M)
    assert found, f"{desktop_entry} names no StartupWMClass"
    window_class = found.group(1)
    sound = kakeru.sound_goes_to_disk()
    # Run from an unrelated folder, so that only the program's own location
    # leads to its library.
    folder = os.path.join(work, "cwd")
    os.mkdir(folder)
    kakeru.start(cwd=folder, program=program)

    # The window's class instance is what ties it to its menu entry on an
    # X11 desktop.
    shown = run(["xprop", "-id", kakeru.window, "WM_CLASS"], 30, env=kakeru.env).output
    assert f'= "{window_class}",' in shown, \
        f"the window's class is not the entry's StartupWMClass {window_class}: {shown}"
    # Space starts a game; 5 then 6 is one two-digit answer, right or wrong.
    kakeru.presses("space", "56")
    wait_until(30, "libchime mapped and a sound played",
               lambda: mapped_chime(kakeru.process.pid) and played(sound), while_runs=kakeru.process)
    loaded = mapped_chime(kakeru.process.pid)
    assert loaded == [library], f"KAKERU loaded {loaded} instead of {library}"
    print(f"the installed KAKERU played its sound through {loaded[0]}")
    kakeru.closes_cleanly()
