"""KAKERU's page in headless Chromium, played with real key events: what it
shows, what its live region says, and what reaches the sound server."""

import os
import time
import wave

from selenium.webdriver.common.keys import Keys

from conftest import StallWatch
from yard.heard import WHOLE, heard
from yard.processes import run
from yard.waiting import wait_until

TITLE = "スペースキーで スタート"
FIRST_QUESTION = "8 かける 2"  # the questions come in the same order every run
TICKS_PER_GAME = 30
# Longer than the browser's own sound buffer (about 10 ms): a machine that
# stalls this long drops out the browser's sound whatever the page does.
STALL_MS = 20
# Where the page shows the windows' client areas (x, y, width, height): each
# window keeps its own place and size. The window's is below its menu bar.
WINDOW_CLIENT = (245, 113, 301, 106)
ABOUT_CLIENT = (249, 251, 329, 73)


def question(words):
    return " かける " in words


def sound_of(length):
    """"1" for the chime's length in seconds, "2" for the buzz's."""
    lengths = {}
    for number in ("1", "2"):
        with wave.open(f"{os.environ['KAKERU_SOUNDS']}/WAVE0{number}.wav") as sound:
            lengths[number] = sound.getnframes() / sound.getframerate()
    return min(lengths, key=lambda number: abs(lengths[number] - length))


def judge_screen(page, work, area, screen, *others):
    """The page's picture of `area` judged against the Linux build's own
    rendering of `screen` (and unlike each of `others`), as the Windows
    program's screens are judged."""
    shot = page.screenshot(os.path.join(work, "page.png"))
    x, y, width, height = area
    cut = os.path.join(work, f"{screen.replace(':', '-')}.png")
    run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", cut], 60)
    judged = run([os.environ["KAKERU_WINDOWS_JUDGE"], "screen", cut, screen, *others], 60,
                 env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), check=False)
    assert judged, f"the page does not show {screen}:\n{judged.output}"


def test_a_whole_game_is_said_and_heard(browser, page_url, sound_session, work):
    recording = os.path.join(work, "sink.raw")
    sound_session.record(recording)
    stalls = StallWatch()
    page = browser
    page.open(page_url)
    assert page.said() == [TITLE]
    judge_screen(page, work, WINDOW_CLIENT, "title", "result:0")

    page.keys(" ")
    page.wait_to_say(2)
    assert page.said()[1] == FIRST_QUESTION
    time.sleep(1.0)
    page.keys("1", "6")  # right: the chime
    page.wait_to_say(3)
    judge_screen(page, work, WINDOW_CLIENT, "game:16", "game:17")
    time.sleep(1.5)
    page.keys("0", "0")  # wrong: the buzz
    page.wait_to_say(4)
    # Keypad digits count for nothing: no answer, no sound. On a loaded
    # machine the screen's check above can outlast the question, whose
    # time-out then comes before the "00": the questions asked so far are
    # counted here, not assumed.
    asked_before_keypad = len([words for words in page.said() if question(words)])
    page.keys(Keys.NUMPAD1, Keys.NUMPAD2)
    # Then nothing: each question times out, with the buzz, to the end.
    said = wait_until(TICKS_PER_GAME + 10, "the result",
                      lambda: [w for w in page.said() if w.startswith("正解数")] and page.said())
    time.sleep(1.5)  # the last sound to its end
    sound_session.record_stop()
    stall_ms = stalls.stop()
    judge_screen(page, work, WINDOW_CLIENT, "result:1", "result:0", "result:2")

    questions = [w for w in said if question(w)]
    # The keypad's digits answered nothing: the question after them came
    # with its time-out, seconds later.
    asked = [at for at, words in page.said_at() if question(words)]
    after_keypad = asked[asked_before_keypad] - asked[asked_before_keypad - 1]
    assert after_keypad > 3500, f"the question after the keypad's digits came {after_keypad:.0f} ms after the one before"
    assert said[0] == TITLE and said[1] == FIRST_QUESTION
    assert said[-1] == "正解数 1。 ぜんぜんだめだねぇ～"
    # Words said in one event come as one announcement ("。 " between them):
    # a time-out on the tick that says the time left, say.
    parts = [part for words in said for part in words.split("。 ")]
    assert "残り 10秒" in parts and "残り 5秒" in parts
    assert parts.index("残り 10秒") < parts.index("残り 5秒")
    # The sounds the page started, told apart by their lengths: the chime,
    # the buzz, then a buzz for each time-out (the last may come with the
    # end of the game, and so with no question after it).
    expected = "".join(sound_of(length) for length in page.sounds_started())
    assert expected[:2] == "12" and set(expected[2:]) == {"2"}, expected
    assert len(expected) - 2 >= len(questions) - 3 >= 4, (expected, said)
    verdict, sounds = heard(recording, expected)
    print(f"the machine stalled up to {stall_ms:.0f} ms")
    if verdict != WHOLE and stall_ms > STALL_MS and sounds == expected:
        # The right sounds in order, with gaps: the machine held the browser.
        print(f"gaps reported, not judged: the machine itself stalled {stall_ms:.0f} ms")
        return
    assert verdict == WHOLE, f"the sink did not hear {expected} whole (its verdict is in the output)"


def test_the_game_goes_on_without_the_sound_module(browser, page_without_sound_url):
    page = browser
    page.open(page_without_sound_url)
    page.keys(" ")
    page.wait_to_say(2)
    page.keys("1", "6")
    page.wait_to_say(3)
    page.keys("0", "0")
    said = page.wait_to_say(4)
    assert said[1] == FIRST_QUESTION and question(said[2]) and question(said[3])
    missing = [m for m in page.console() if "cannot load the sound library" in m]
    assert len(missing) == 1, page.console()


# Where the page puts what a player clicks: the window keeps its own place.
LEVEL_MENU = (279, 99)
LEVEL3_ITEM = (308, 180)
HELP_MENU = (341, 99)
VER_ITEM = (395, 126)
ABOUT_TITLE_BAR = (400, 237)  # the about box's own, below the window
PAGE_BACKGROUND = "#333333"


def pixel(page, work, at):
    """The colour the page shows at `at`, as #rrggbb."""
    shot = page.screenshot(os.path.join(work, "page.png"))
    out = run(["convert", shot, "-crop", f"1x1+{at[0]}+{at[1]}", "-depth", "8", "txt:-"], 60).output
    return out.split()[-2].lower()[:7] if "#" in out else out


def open_about_box(page, work):
    """The about box opened from the help menu, as a player opens it."""
    page.click(*HELP_MENU)
    page.click(*VER_ITEM)
    wait_until(10, "the about box to show",
               lambda: pixel(page, work, ABOUT_TITLE_BAR) != PAGE_BACKGROUND)


def test_the_about_box_takes_the_keys_and_a_level_shortens_the_questions(browser, page_url, work):
    page = browser
    page.open(page_url)
    assert pixel(page, work, ABOUT_TITLE_BAR) == PAGE_BACKGROUND

    open_about_box(page, work)
    judge_screen(page, work, ABOUT_CLIENT, "about", "title")
    # Keys go to the about box while it is the active window: Space does not
    # start a game; Escape hides the box, as OK does.
    page.keys(" ", "1", "6", Keys.ESCAPE)
    wait_until(10, "the about box to hide",
               lambda: pixel(page, work, ABOUT_TITLE_BAR) == PAGE_BACKGROUND)
    assert page.said() == [TITLE]

    page.click(*LEVEL_MENU)
    page.click(*LEVEL3_ITEM)
    page.keys(" ")
    said = page.wait_to_say(3, 15)
    assert said[1] == FIRST_QUESTION and question(said[2])
    # At LEVEL3 a question waits three ticks, not LEVEL1's five.
    (asked, _), (timed_out, _) = page.said_at()[1:3]
    assert 2500 < timed_out - asked < 4500, f"{timed_out - asked:.0f} ms"


WINDOW_TITLE_BAR = (300, 75)


def test_the_about_box_stays_above_the_window_while_open(browser, page_url, work):
    page = browser
    page.open(page_url)
    open_about_box(page, work)
    # Dragged by its title bar over the window, then the window clicked.
    page.drag(ABOUT_TITLE_BAR, (0, -100))
    page.click(*WINDOW_TITLE_BAR)
    x, y, width, height = ABOUT_CLIENT
    moved = (x, y - 100, width, height)
    wait_until(10, "the about box's title bar above the window",
               lambda: pixel(page, work, (x + 10, y - 100 - 10)) != "#008000")
    judge_screen(page, work, moved, "about", "title")
