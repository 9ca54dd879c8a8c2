"""KAKERU as a screen reader meets it, through the real accessibility stack
(AT-SPI on a session bus of the test's own):
- the about box opened from the Ver item is announced as a dialog with an
  OK button;
- a game played by ear: orca listens to KAKERU through the accessibility
  bus, and what it decides to say is judged by orca_heard.py: the title's
  key, the first question soon after Space, the next one soon after each
  answer, the time left a few times only, the result, and then the about
  box's name and version as it opens. LOCALE is the locale orca and KAKERU
  run in; one the system lacks is compiled for this test alone, into its
  own folder."""
import os
import subprocess

import pytest

from .accessibility import PYTHON, TESTS, AccessibilityBus, Orca, now_ms
from .processes import run
from .waiting import wait_until

ANSWERED = 3  # questions answered right, then the clock runs out


@pytest.fixture
def accessibility_bus(kakeru, work):
    bus = AccessibilityBus(kakeru.env, work)
    yield bus
    kakeru.end()
    bus.end()


def test_about_box_reads_as_a_dialog(kakeru, accessibility_bus):
    kakeru.start()
    read = accessibility_bus.about_box(kakeru.caption)
    print(read.output, end="")
    with open(accessibility_bus.at_spi_log, errors="replace") as log:
        assert read, f"the about box is not announced as a dialog (AT-SPI log: {log.read()})"
    kakeru.closes_cleanly()


def with_locale(env, work, locale):
    """Sends env to locale, compiled into work if the system lacks it."""
    known = run(["locale", "-a"], 30).output.lower().split()
    if locale.lower().replace("utf-8", "utf8") not in known:
        folder = os.path.join(work, "locale")
        os.makedirs(folder)
        compiled = run(["localedef", "-i", locale.split(".")[0], "-f", "UTF-8", os.path.join(folder, locale)],
                       120, check=False, stderr=subprocess.STDOUT)
        assert compiled, f"cannot compile the locale {locale}: {compiled.output}"
        env["LOCPATH"] = folder
    env.update(LC_ALL=locale, LANG=locale)


@pytest.mark.parametrize("locale", ["ja_JP.UTF-8", "C.UTF-8"])
def test_speaks_a_game(kakeru, probe, work, locale):
    with_locale(kakeru.env, work, locale)
    # As on a player's desktop: KAKERU turns to the accessibility bus by
    # itself, since a screen reader runs when it starts.
    bus = AccessibilityBus(kakeru.env, work, ask_qt=False)
    orca = None
    try:
        orca = Orca(kakeru.env, work)

        def hears(seconds, since_ms, text, failure, while_runs=None):
            try:
                wait_until(seconds, f"'{text}' said", lambda: orca.heard_since(since_ms, text),
                           while_runs=while_runs)
            except AssertionError:
                raise AssertionError(f"{failure}; orca said:\n{orca.said()}") from None

        # Orca says it is on as soon as it listens to the bus.
        hears(60, 0, "SPEECH OUTPUT", f"orca did not start: {orca.orca.output()}")
        events = []

        def event(what):
            events.append(f"{now_ms()} {what}")
            return int(events[-1].split()[0])

        kakeru.start()
        # Orca saying the window's title is the sign that it follows KAKERU.
        hears(30, 0, kakeru.caption, "orca did not say the window's title", kakeru.process)
        event("title")
        hears(30, 0, "スペースキー", "the title's key was not said", kakeru.process)
        since = event("space")
        kakeru.type(0, " ")
        for i in range(ANSWERED):
            keys = probe.answer_keys(1, i)
            hears(10, since, "かける", "no question was said after the last key", kakeru.process)
            since = event(f"answer {keys}")
            kakeru.type(0, keys)
        hears(60, 0, "正解数", "the result was not said", kakeru.process)
        since = event("space")
        kakeru.type(0, " ")
        hears(10, since, "スペースキー", "the title's key was not said again after the result", kakeru.process)

        since = event("about")
        opened = bus.about_box(kakeru.caption, "--open-only")
        assert opened, f"the about box did not open: {opened.output}"
        hears(10, since, "Version", "the about box's version was not said", kakeru.process)

        events_file = os.path.join(work, "events.log")
        with open(events_file, "w") as out:
            out.write("\n".join(events) + "\n")
        judged = run([PYTHON, os.path.join(TESTS, "orca_heard.py"), orca.speech, events_file], 60, check=False)
        print(judged.output, end="")
        assert judged, f"orca did not say the game as it should; orca said:\n{orca.said()}"
        kakeru.closes_cleanly()
    finally:
        kakeru.end()
        if orca is not None:
            orca.end()
        bus.end()
