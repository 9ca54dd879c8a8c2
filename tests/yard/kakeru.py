"""KAKERU as a test plays it: started with its environment on a platform,
its output kept, looked at through the probe, and closed as a player
closes it. Nothing here looks only once for what KAKERU does in answer to a
key or a signal: on two busy cores it may come seconds late."""
import glob
import os
import re
import shutil

import pytest

from .processes import Process, run
from .sanitizer_report import only_system_leaks, without_system_leaks
from .waiting import wait_until

# Closing waits for the sanitizers' leak check, which may take seconds on a
# busy machine; only a hang lasts this long.
CLOSE_SECONDS = 30
# The status of a sanitized program whose sanitizers reported something.
SANITIZERS_FOUND = 1


class Kakeru:
    def __init__(self, program, platform, probe, env, work):
        self.program = program
        self.platform = platform
        self.probe = probe
        self.env = env
        self.work = work
        self.caption = probe.caption()
        self.process = None
        self.window = None
        self.window_box = None
        self.log = os.path.join(work, "kakeru.log")

    # Starting and ending.
    def start(self, cwd=None, args=(), program=None):
        """Starts KAKERU (in cwd if given) and waits for its window."""
        assert self.process is None or not self.process.runs(), "KAKERU runs already"
        self.process = Process("KAKERU", [program or self.program, *args], log=self.log,
                               env=self.env, cwd=cwd)
        self.platform.window_appears(self)
        return self

    def shows_its_title(self, **start):
        self.start(**start)
        self.waits_for("title", 30, "the title screen did not show")

    def runs(self):
        return self.process is not None and self.process.runs()

    def ends_within(self, seconds):
        """KAKERU's status once it has ended; None if it hung, and then it
        has been shown (its threads' stacks) and killed. A sanitized KAKERU
        whose only report on the way out is a system library's leak (see
        sanitizer_report.py) ended as well as it could: 0, and it is said."""
        status = self.process.ends_within(seconds)
        if status == SANITIZERS_FOUND and os.environ.get("KAKERU_SANITIZED") == "1" \
                and only_system_leaks(self.process.output()):
            print("KAKERU's sanitizers reported a leak of system libraries only (its output has it): not KAKERU's")
            return 0
        return status

    def close(self):
        """Asks the window to close, as its close box does."""
        self.platform.close(self)

    def closes_cleanly(self):
        self.close()
        status = self.ends_within(CLOSE_SECONDS)
        assert status is not None, f"KAKERU did not end within {CLOSE_SECONDS} s of closing"
        assert status == 0, f"KAKERU ended with status {status} after closing"

    def end(self):
        """The last resort, at the test's end: a KAKERU left running (the
        test failed) is ended with its group."""
        if self.process is not None:
            self.process.end(CLOSE_SECONDS)

    def output(self):
        """What KAKERU printed; a sanitized KAKERU's report of a system
        library's leak (see ends_within) is left out, since it is said."""
        printed = self.process.output() if self.process else ""
        return without_system_leaks(printed) if os.environ.get("KAKERU_SANITIZED") == "1" else printed

    # Looking and typing.
    def shows(self, screen):
        return self.platform.screen_shows(self, screen)

    def waits_for(self, screen, seconds, failure=None):
        """Waits until the window shows `screen` (see kakeru_probe matches);
        gives the probe's words. Each look renders the screens expected on
        paper: five looks a second leave the cores to KAKERU."""
        try:
            return wait_until(seconds, f"{screen} screen", lambda: self.shows(screen), every=0.2,
                              while_runs=self.process)
        except AssertionError as missed:
            raise AssertionError(failure or str(missed)) from None

    def presses(self, *words):
        self.platform.presses(self, words)

    def returns_to_title(self):
        self.presses("space")
        self.waits_for("title", 30, "Space on the result screen did not lead back to the title")

    # The menu bar from the keyboard: Alt selects レベル, Right moves on to
    # ヘルプ, Down opens it at its one item, Return chooses it.
    VERSION_INFORMATION = ("Alt_L", "Right", "Down", "Return")

    def about_box_opens(self, seconds=30):
        """ヘルプ → バージョン情報 from the keyboard; gives the about box's window."""
        self.presses(*self.VERSION_INFORMATION)
        try:
            return wait_until(seconds, "about box", lambda: self.platform.other_window(self),
                              while_runs=self.process)
        except AssertionError:
            raise AssertionError("the about box did not open") from None

    def grab(self, picture, box=None):
        self.platform.grab(self, picture, box)

    def shoot(self, name, box=None):
        """Keeps a picture in $KAKERU_SCREENSHOTS, if set."""
        folder = os.environ.get("KAKERU_SCREENSHOTS")
        if folder:
            self.grab(os.path.join(folder, f"{name}.png"), box)

    # X11 only: typing by X keycode through the probe.
    def type(self, rate, keys):
        """Types keys (digits, ' ' for Space) with XTest, `rate` keys a
        second (0: each waits until the window has handled the one before);
        gives the probe's words on how promptly the window answered."""
        typed = self.probe("type", self.window, rate, input=keys, check=False)
        if not typed:
            assert self.runs(), "KAKERU ended while its keys were typed"
            raise AssertionError(f"the window stopped answering keys: {typed.output}")
        return typed.output

    def answers(self, count):
        """Space, then `count` right answers; gives the slowest answer's ms
        and the probe's words."""
        typing = self.type(0, " " + self.probe.answer_keys(count))
        slowest = re.search(r"slowest answer (\d+)", typing)
        return int(slowest.group(1)) if slowest else None, typing

    # The sound and the program's surroundings.
    def sound_goes_to_disk(self, delay_ms=None):
        """SDL's disk driver writes what KAKERU plays to the file given, in
        real time, or with delay_ms between buffers (a sound then lasts for
        minutes)."""
        heard = os.path.join(self.work, "heard.raw")
        self.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=heard)
        if delay_ms is not None:
            self.env["SDL_DISKAUDIODELAY"] = str(delay_ms)
        return heard

    def alone(self, folder):
        """From now on, a copy of KAKERU alone in folder/bin, with no
        libchime beside it or in folder/lib. Skips the test where the
        system's library path has a libchime of its own."""
        listed = run(["ldconfig", "-p"], 30)
        if "libchime.so" in listed.output:
            pytest.skip("a libchime.so is installed on this system's library path")
        self.env.pop("LD_LIBRARY_PATH", None)
        os.makedirs(os.path.join(folder, "bin"))
        self.program = os.path.join(folder, "bin", "KAKERU")
        shutil.copy(self.original_program, self.program)
        return os.path.join(folder, "bin")

    @property
    def original_program(self):
        return os.environ["KAKERU"]

    def threads(self, what):
        """What /proc says of each of KAKERU's threads in its file `what`
        ("comm", "syscall"), for the threads still there."""
        for name in glob.glob(f"/proc/{self.process.pid}/task/*/{what}"):
            try:
                with open(name) as told:
                    yield told.read()
            except OSError:
                pass

    def audio_thread_runs(self):
        """Whether SDL's audio thread runs: it names itself SDLAudioP<n>."""
        return any(name.startswith("SDLAudio") for name in self.threads("comm"))

    def audio_thread_starts(self):
        """The device opens at the first sound, which a busy machine may
        take seconds to reach after the key."""
        wait_until(30, "audio thread", self.audio_thread_runs, while_runs=self.process)

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS for KAKERU")
