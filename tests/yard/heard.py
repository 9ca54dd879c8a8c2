"""A game heard through a real sound server: answering at a player's pace,
the hold a busy desktop puts on a program, and the verdict on a recording
of the sink (kakeru_heard_sounds finds the sounds; the rule for a machine
that itself stalled is here)."""
import os
import re
import signal
import threading
import time

from .processes import Process, run

HOLD_PERIOD_MS = 300

# kakeru_heard_sounds' verdicts.
WHOLE, WRONG, DROPOUTS = 0, 1, 3


class Player:
    """Answers KAKERU's questions right, a second apart, so that each sound
    is heard to its end; keeps the questions answered and the slowest key."""

    def __init__(self, kakeru):
        self.kakeru = kakeru
        self.question = 0
        self.slowest_ms = 0

    def answer_right(self, count, stop=None):
        answers = self.kakeru.probe.answers(count, self.question)
        for digits in answers:
            if stop is not None and stop.is_set():
                break
            typing = self.kakeru.type(0, digits)
            slowest = re.search(r"slowest answer (\d+)", typing)
            if slowest:
                self.slowest_ms = max(self.slowest_ms, int(slowest.group(1)))
            self.question += 1
            time.sleep(1)  # a player's pace; nothing is checked by it

    def answering_while(self, command):
        """Answers while command runs (a server start, which may take
        seconds), so that no question times out meanwhile."""
        stop = threading.Event()
        failed = []

        def answer():
            try:
                # More than a game holds: only the command's end stops it.
                self.answer_right(60, stop)
            except AssertionError as failure:
                failed.append(failure)

        answerer = threading.Thread(target=answer)
        answerer.start()
        try:
            command()
        finally:
            stop.set()
            answerer.join()
        if failed:
            raise failed[0]


class Holder:
    """Stops KAKERU for hold_ms every 0.3 s (0: never), as a busy desktop
    holds a program, and tells how late the machine woke the holder."""

    def __init__(self, kakeru, hold_ms):
        self.hold_ms = hold_ms
        self.out = os.path.join(kakeru.work, "holder.out")
        # Longer than any test plays; stop() ends it.
        self.process = Process("the holder", [kakeru.probe.path, "hold", kakeru.process.pid, HOLD_PERIOD_MS,
                                              hold_ms, 600], log=self.out, env=kakeru.env)
        self.stall_ms = None

    def stop(self):
        self.process.end(30, signal.SIGTERM)
        with open(self.out) as told:
            found = re.search(r"^stall_ms (\d+)", told.read(), re.M)
        self.stall_ms = int(found.group(1)) if found else 0
        print(f"the machine woke the holder {self.stall_ms} ms late at worst "
              f"(the hold: {self.hold_ms} ms every {HOLD_PERIOD_MS} ms)")
        return self.stall_ms


def machine_stalled(stall_ms, hold_ms):
    """Whether the holder stalled longer than the hold it puts on KAKERU:
    the machine then held the sound server as long, and no buffer a player
    would still call prompt covers that."""
    return stall_ms > hold_ms and stall_ms > 10


def heard(recording, expected=None):
    """kakeru_heard_sounds on a recording: its verdict and what it heard."""
    sounds = os.environ["KAKERU_SOUNDS"]
    judged = run([os.environ["KAKERU_HEARD_SOUNDS"], recording, os.path.join(sounds, "WAVE01.wav"),
                  os.path.join(sounds, "WAVE02.wav"), *([expected] if expected else [])], 300, check=False)
    print(judged.output, end="")
    found = re.search(r"^heard .*: *(\S*)", judged.output, re.M)
    return judged.status, found.group(1) if found else ""


def keep_recording(recording, name):
    """Keeps a copy in $KAKERU_RECORDINGS, if set."""
    folder = os.environ.get("KAKERU_RECORDINGS")
    if folder:
        with open(recording, "rb") as source, open(os.path.join(folder, name), "wb") as kept:
            kept.write(source.read())
