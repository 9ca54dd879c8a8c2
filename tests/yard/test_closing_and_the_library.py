"""How KAKERU ends and which sound library it loads:
- closing the window, as a window manager's close box does, while a sound
  plays ends KAKERU cleanly: status 0, without hanging, and under the
  sanitizers with no leak or error reported on the way out; also when the
  sound server hangs and wakes only after the window has gone;
- a libchime.so in the folder KAKERU is started from is never loaded: the
  planted library leaves a mark file when its load-time code runs, and
  after a question is answered from a copy of KAKERU with no libchime of
  its own, there must be no mark. The same library beside the program must
  leave one, or the mark proves nothing."""
import os
import shutil
import subprocess
import time

import pytest

from .processes import Process
from .waiting import wait_until

# Closing waits for the audio device to stop, about a tenth of a second;
# only a hang takes this long, however busy the machine.
CLOSE_SECONDS = 30
# openat's number on x86-64: a thread blocked in a system call shows its
# number first in /proc/PID/task/TID/syscall.
OPENAT = "257"


def waits_to_open(kakeru):
    """Whether a thread of KAKERU is held in opening a file."""
    return any(call.split(" ", 1)[0] == OPENAT for call in kakeru.threads("syscall"))


@pytest.mark.parametrize("server", ["plays", "hangs"])
def test_closes_while_a_sound_plays(kakeru, work, server):
    """plays: the disk driver at its own pace, the sound in real time.
    hangs: the sound server hangs as the device opens (SDL's disk driver
    opening a FIFO that no one reads), the window is closed, and the server
    wakes once the window has gone: the player held up in it goes on while
    the program ends, which must not crash it."""
    if server == "plays":
        kakeru.sound_goes_to_disk()
    else:
        fifo = os.path.join(work, "server.fifo")
        os.mkfifo(fifo)
        kakeru.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=fifo)
    kakeru.shows_its_title()
    kakeru.answers(1)
    if server == "plays":
        kakeru.audio_thread_starts()
    else:
        wait_until(30, "the device's opening", lambda: waits_to_open(kakeru), while_runs=kakeru.process)
    sent = time.monotonic()
    kakeru.close()
    if server == "hangs":
        wait_until(10, "the window's going", lambda: not kakeru.platform.windows_of(kakeru))
        print(f"the window went {round((time.monotonic() - sent) * 1000)} ms after the close request")
        # The server wakes, and is read to the end.
        reader = Process("cat", ["cat", fifo], stdout=subprocess.DEVNULL)
    try:
        status = kakeru.ends_within(CLOSE_SECONDS)
    finally:
        if server == "hangs":
            reader.end(10)
    print(f"KAKERU ended {round((time.monotonic() - sent) * 1000)} ms after the close request, status {status}")
    assert status is not None, f"KAKERU did not end within {CLOSE_SECONDS} s of the close request"
    assert status == 0, f"KAKERU ended with status {status}"


def test_never_loads_a_planted_chime(kakeru, work):
    planted = os.environ["KAKERU_CHIME_PLANTED"]
    mark = os.path.join(work, "mark")
    kakeru.env["KAKERU_PLANTED_MARK"] = mark
    working_folder = os.path.join(work, "cwd")
    os.mkdir(working_folder)
    shutil.copy(planted, os.path.join(working_folder, "libchime.so"))

    def answers_one_question():
        kakeru.shows_its_title(cwd=working_folder)
        kakeru.answers(1)
        kakeru.closes_cleanly()

    kakeru.alone(os.path.join(work, "alone"))
    answers_one_question()
    assert not os.path.exists(mark), "the libchime.so in the working folder was loaded"
    assert any(line.startswith("KAKERU: cannot load the sound library libchime.so")
               for line in kakeru.output().splitlines()), "no message about the missing library"

    beside = kakeru.alone(os.path.join(work, "beside"))
    shutil.copy(planted, os.path.join(beside, "libchime.so"))
    answers_one_question()
    assert os.path.exists(mark), "the planted library leaves no mark even when loaded beside KAKERU"
