"""KAKERU.exe from the zip (or the installer) that scripts/windows-build.sh
packs, each case in a fresh wine prefix on a private Xvfb (wine.py), typed
into with real X key events into wine's window, so that the Windows key
codes (virtual keys) are those of a real keyboard, heard through SDL's disk
driver and chime.dll, and each screen judged against the Linux build's
rendering (kakeru_windows_judge). Skipped without a Windows build named by
KAKERU_WINDOWS_BUILD, or without wine64."""
import os
import re
import shutil
import subprocess
import time

import pytest

from .accessibility import PYTHON, TESTS, now_ms
from .probe import Probe
from .processes import run
from .waiting import wait_until
from .wine import CLOSE_SECONDS, KEYPAD, Listener, WindowsKakeru, cross_compiled, wine_prefix


@pytest.fixture
def prefix():
    with wine_prefix() as made:
        yield made


@pytest.fixture
def kakeru(prefix):
    windows = WindowsKakeru(prefix, Probe(os.environ["KAKERU_PROBE"], prefix.env))
    yield windows
    windows.end()


@pytest.fixture
def listens(prefix):
    """listens(): from now on, what KAKERU.exe plays is recorded."""
    listeners = []

    def start():
        listeners.append(Listener(prefix))
        return listeners[-1]

    yield start
    for listener in reversed(listeners):
        listener.end()


def judge(prefix, *args):
    """kakeru_windows_judge's words on the game on paper."""
    return run([os.environ["KAKERU_WINDOWS_JUDGE"], *args], 120,
               env=dict(prefix.env, QT_QPA_PLATFORM="offscreen")).output.split()


def first_answer_keys(digits):
    """The first answer, typed first on the keypad with NumLock off and on
    (Windows gives VK_END... and VK_NUMPAD0... for them), which must not
    count, then with Shift on its first digit, which must. Had the keypad
    counted, its digits would have answered the first question and the
    Shift ones the second."""
    keypad = [KEYPAD[int(digit)] for digit in digits]
    return [*keypad, "Num_Lock", *keypad, "Num_Lock", f"shift+{digits[0]}", digits[1]]


# How the about box is closed, each time it is opened.
ABOUT_BOX_CLOSINGS = ("Return", "Escape", "OK")


def ok_button_click(kakeru, about):
    """Where in the about box's window its OK button is: wine frames the
    box, with a border as wide below as at the sides, and a caption."""
    ok_x, ok_y, client_width, client_height = map(int, judge(kakeru.prefix, "about-ok"))
    shape = dict(line.split("=", 1) for line in
                 kakeru.xdotool("getwindowgeometry", "--shell", about).output.split())
    width, height = int(shape["WIDTH"]), int(shape["HEIGHT"])
    border = (width - client_width) // 2
    return border + ok_x, height - border - client_height + ok_y


def test_plays_a_whole_game(prefix, listens, kakeru):
    """Unpacked where a player unpacks a download, a path with kana and
    spaces, and started from its folder:
     1. the title;
     2. Space; the first answer (first_answer_keys): a chime;
     3. 00 for the second question: a buzz;
     4. nothing for the third: a buzz when it times out at LEVEL1;
     5. LEVEL3 chosen in the menu during the game; the result, one correct;
     6. a second game at LEVEL3 with no key typed: a buzz every 3 seconds,
        exactly as many as the rules give for LEVEL3, more than for LEVEL2
        (and LEVEL1);
     7. the about box, closed with Return, then Escape, then its OK button."""
    folder = prefix.build.unpack(os.path.join(prefix.drive_c, "users", "たろう", "Downloads", "KAKERU 1.00"))
    heard = listens()
    kakeru.shows_its_title(os.path.join(folder, "KAKERU.exe"))
    kakeru.shoot("title")

    first, second = kakeru.probe.answers(2)
    kakeru.presses("space")
    kakeru.presses(*first_answer_keys(first))
    kakeru.waits_for(30, f"the first answer, {first}, did not show as answered (keypad digits must not count, "
                     "Shift with a digit must)", f"game:{first}", f"game:{first}{first}", f"game:{first[1]}")
    heard.hears_within(30, "1", f"no chime for the right answer {first}")
    kakeru.shoot("game")

    kakeru.presses("0", "0")
    kakeru.waits_for(30, "00 for the second question did not show as answered",
                     f"game:{first}00", f"game:{first}", f"game:{first}{second}")
    heard.hears_within(30, "12", f"no buzz for the wrong answer 00 (the right one was {second})")
    # Nothing typed for the third question: it times out at LEVEL1 in 5 s.
    heard.hears_within(60, "122", "no buzz when the third question timed out")

    # LEVEL3 from the menu, during the game.
    kakeru.clicks(25, 11)
    kakeru.presses("Up", "Return")
    kakeru.waits_for(60, "no result screen with one correct answer", "result:1", "result:0", "result:2")
    kakeru.shoot("result")
    heard.hears_within(30, "1222*", "the first game's sounds were not a chime and buzzes only")

    # A second game at LEVEL3, with no key typed after the Space.
    before = heard.size()
    kakeru.presses("space")
    kakeru.waits_for(30, "Space on the result screen did not lead back to the title", "title", "result:1")
    kakeru.presses("space")
    idle = {level: judge(prefix, "idle-sounds", str(level))[0] for level in (1, 2, 3)}
    assert len(idle[1]) < len(idle[2]) < len(idle[3]), \
        f"the rules give no more time-outs at LEVEL3 than at LEVEL2 and LEVEL1: {idle}"
    kakeru.waits_for(90, "the second game did not end with no correct answer", "result:0", "result:1")
    heard.hears_within(30, idle[3], f"an idle game at LEVEL3 did not time out as LEVEL3 does ({idle[3]}; "
                       f"LEVEL2 gives {idle[2]}, LEVEL1 {idle[1]})", since=before)

    for closing in ABOUT_BOX_CLOSINGS:
        try:
            about = kakeru.about_box_opens()
        except AssertionError:
            raise AssertionError(f"the about box did not open (to be closed with {closing})") from None
        kakeru.focus(about)
        kakeru.waits_for(30, "the about box did not show its text", "about", "title", window=about)
        if closing == "Return":
            kakeru.shoot("about", about)
        if closing == "OK":
            kakeru.clicks(*ok_button_click(kakeru, about), window=about)
        else:
            kakeru.presses(closing)
        try:
            wait_until(30, "the about box's end", lambda: not kakeru.about_box(), every=0.2)
        except AssertionError:
            raise AssertionError(f"{closing} did not close the about box") from None
        kakeru.focus(kakeru.window)
    assert kakeru.runs(), f"KAKERU.exe did not survive the games: {kakeru.output()}"
    kakeru.closes_cleanly()


MISSING_CHIME = re.compile(r"^KAKERU: cannot load the sound library chime\.dll", re.M)


def test_loads_only_its_own_chime(prefix, listens, kakeru, work):
    """KAKERU.exe loads chime.dll from its own folder only:
     1. with no chime.dll, the one message that names it appears, once, and
        the game goes on: two answers are taken and shown;
     2. a chime.dll planted in the working folder is never loaded, neither
        when the program has none of its own nor beside its own, which is
        the one heard; the planted one leaves a mark file when loaded;
     3. the same planted DLL beside the program does leave its mark, or the
        mark would prove nothing."""
    sources = os.environ["KAKERU_PLANTED_SOURCES"]
    planted = os.path.join(work, "chime.dll")
    cross_compiled(planted, [os.path.join(sources, "planted_chime.cpp"), os.path.join(sources, "leaves_mark.cpp")],
                   f"-I{sources}", what="the planted chime.dll")
    mark = os.path.join(prefix.folder, "mark")
    prefix.env["KAKERU_PLANTED_MARK"] = prefix.windows_path(mark)
    answers = kakeru.probe.answers(2)

    def answers_two_in(folder, working_folder, heard=None):
        kakeru.shows_its_title(os.path.join(folder, "KAKERU.exe"), working_folder)
        kakeru.presses("space", *answers[0], *answers[1])
        kakeru.waits_for(30, "the game did not go on through two answers",
                         f"game:{answers[0]}{answers[1]}", f"game:{answers[0]}")
        if heard:
            # Before the window closes, which would cut the second chime short.
            heard.hears_within(30, "11", "the program's own chime.dll was not the one heard")
        kakeru.closes_cleanly()

    alone = prefix.build.unpack(os.path.join(prefix.folder, "alone"))
    os.remove(os.path.join(alone, "chime.dll"))
    whole = prefix.build.unpack(os.path.join(prefix.folder, "whole"))
    working_folder = os.path.join(prefix.folder, "cwd")
    os.mkdir(working_folder)
    shutil.copy(planted, os.path.join(working_folder, "chime.dll"))

    # 1 and 2: no chime.dll of its own, a planted one in the working folder.
    answers_two_in(alone, working_folder)
    assert not os.path.exists(mark), "the chime.dll in the working folder was loaded"
    messages = MISSING_CHIME.findall(kakeru.output())
    assert len(messages) == 1, f"the message about the missing chime.dll came {len(messages)} times, not once"
    print("without chime.dll: " + next(line for line in kakeru.output().splitlines() if MISSING_CHIME.match(line)))

    # 2: its own chime.dll beside it, the planted one in the working folder.
    answers_two_in(whole, working_folder, heard=listens())
    assert not os.path.exists(mark), "the chime.dll in the working folder was loaded, though the program has its own"
    assert not MISSING_CHIME.search(kakeru.output()), "the program's own chime.dll did not load"

    # 3: the planted one beside the program.
    shutil.copy(planted, os.path.join(alone, "chime.dll"))
    answers_two_in(alone, working_folder)
    assert os.path.exists(mark), "the planted chime.dll leaves no mark even when loaded beside KAKERU.exe"


UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KAKERU"
# Where the installer puts KAKERU (below drive C:), and the folder page's
# answer that sends it there (/D=, as a silent install takes it).
INSTALL_FOLDERS = {
    "program_files": ("Program Files/KAKERU", ""),
    "chosen": ("users/たろう/Programs/KAKERU 1.00", r" /D=C:\users\たろう\Programs\KAKERU 1.00"),
}


def files_under(root):
    return sorted(os.path.relpath(os.path.join(at, name), root) for at, _, names in os.walk(root) for name in names)


@pytest.mark.parametrize("folder", INSTALL_FOLDERS)
def test_installs_and_uninstalls(prefix, listens, kakeru, folder):
    """The installer as a Windows user meets it: run silently (/S), it puts
    KAKERU into its folder with a Start-menu entry and an entry in the
    system's list of programs; KAKERU.exe started from there through that
    entry's target plays (a chime for the first answer); the uninstaller
    then removes every file it installed, the entry and the folder, and
    leaves a file of the user's in another folder alone. KAKERU.exe is
    closed as a player closes it before the uninstaller runs."""
    assert os.path.isfile(prefix.build.setup), f"no installer beside the zip: {prefix.build.setup}"
    below, folder_page = INSTALL_FOLDERS[folder]
    installed = os.path.join(prefix.drive_c, below)
    shortcut = os.path.join(prefix.drive_c, "ProgramData/Microsoft/Windows/Start Menu/Programs/KAKERU.lnk")

    # Typed at a command prompt: /D= comes last and unquoted, spaces and
    # all, which wine's own quoting of a program's arguments would not
    # leave it.
    setup = prefix.runs("cmd", "/c", f"{prefix.windows_path(prefix.build.setup)} /S{folder_page}", check=False)
    assert setup, f"the installer failed: {setup.output}"
    try:
        wait_until(60, "the uninstaller installed", lambda: os.path.isfile(os.path.join(installed, "Uninstall.exe")),
                   every=0.2)
    except AssertionError:
        raise AssertionError(f"nothing was installed into {installed}: "
                             f"{[name for name in files_under(prefix.drive_c) if name.endswith('Uninstall.exe')]}") \
            from None

    # Exactly the zip's files, and the uninstaller.
    unpacked = prefix.build.unpack(os.path.join(prefix.folder, "unpacked"))
    expected = sorted(files_under(unpacked) + ["Uninstall.exe"])
    got = files_under(installed)
    assert got == expected, (f"{installed} holds other files than the zip: missing "
                             f"{sorted(set(expected) - set(got))}, more {sorted(set(got) - set(expected))}")
    assert os.path.isfile(shortcut), "no Start-menu entry"
    # The entry points at the installed program. (A shortcut holds its
    # target in UTF-16.)
    target = prefix.windows_path(os.path.join(installed, "KAKERU.exe"))
    held = open(shortcut, "rb").read()
    assert any(target.lower() in held[at:].decode("utf-16-le", "replace").lower() for at in (0, 1)), \
        f"the Start-menu entry does not start {target}"
    listed = prefix.runs("reg", "query", UNINSTALL_KEY, "/v", "UninstallString", check=False)
    assert listed, f"no entry in the list of installed programs: {listed.output}"
    assert "Uninstall.exe" in listed.output, f"the programs list does not name the uninstaller: {listed.output}"

    # Started from where it was installed, as the Start menu starts it.
    (first,) = kakeru.probe.answers(1)
    heard = listens()
    kakeru.shows_its_title(os.path.join(installed, "KAKERU.exe"), failure="the installed KAKERU.exe did not show its title")
    kakeru.presses("space", *first)
    heard.hears_within(30, "1", f"the installed KAKERU.exe gave no chime for the right answer {first}")
    # Closed as a player closes it, before the uninstaller runs.
    kakeru.closes_cleanly()

    # A file of the user's elsewhere stays.
    mine = os.path.join(prefix.drive_c, "users/Public/Documents/mine.txt")
    os.makedirs(os.path.dirname(mine), exist_ok=True)
    with open(mine, "w") as out:
        out.write("mine\n")
    uninstalled = prefix.runs(os.path.join(installed, "Uninstall.exe"), "/S", check=False)
    assert uninstalled, f"the uninstaller failed: {uninstalled.output}"
    # The uninstaller runs a copy of itself and returns at once.
    try:
        wait_until(60, "the installed folder's end", lambda: not os.path.exists(installed), every=0.2)
    except AssertionError:
        raise AssertionError(f"{installed} is still there: {files_under(installed)[:10]}") from None
    assert not os.path.exists(shortcut), "the Start-menu entry is still there"
    assert not prefix.runs("reg", "query", UNINSTALL_KEY, check=False), "the programs list still names KAKERU"
    assert os.path.isfile(mine), "the uninstaller removed a file it had not installed"
    print(f"installed into {target}'s folder with a Start-menu entry, played from there, and uninstalled cleanly")


# The most a close may take, wine's own waits left out.
MOST_CLOSE_SECONDS = 5
# wine's word when it waits 2 s for a window manager to hide a window.
WAITS_FOR_A_MANAGER = re.compile(r"wait_for_withdrawn_state.*wait timed out")
WAIT_FOR_A_MANAGER_MS = 2000
# Each a start of its own in one prefix, in this order: the last one's
# chime is cut off in the recording, and each before judges it whole.
#   (the moment, how it is closed)
CLOSINGS = [
    ("title", "alt+F4"),              # on the title screen, no sound asked for
    ("after_a_chime", "close_box"),   # a second after a chime has ended
    ("about_box_open", "close_box"),  # after a chime, with the about box open
    ("while_a_chime_plays", "alt+F4"),  # as soon as a chime is heard to start
]


def test_closes_as_a_player_closes(prefix, listens, kakeru):
    """KAKERU.exe ends as a Windows player ends it: the process is gone
    within 5 s of Alt+F4 or of the close box (the window manager's
    WM_DELETE_WINDOW, which wine turns into the close box's WM_CLOSE), and
    nothing ends it for the test; at each moment of CLOSINGS."""
    folder = prefix.build.unpack(os.path.join(prefix.folder, "unpacked"))
    (first,) = kakeru.probe.answers(1)
    prefix.env["WINEDEBUG"] = "-all,fixme+event"
    heard = listens()

    chimes = 0
    for moment, how in CLOSINGS:
        before = heard.size()
        kakeru.shows_its_title(os.path.join(folder, "KAKERU.exe"), failure=f"{moment}: the title screen did not show")
        if moment != "title":
            kakeru.presses("space", *first)
            chimes += 1
        # The sounds are judged in the whole recording: one that starts
        # right where an earlier case's sounds end could be taken for the
        # end of those.
        if moment == "after_a_chime":
            heard.hears_within(30, "1" * chimes, f"{moment}: no chime for the right answer {first}")
            sizes = []

            def rests():
                sizes.append(heard.size())
                return len(sizes) > 1 and sizes[-1] == sizes[-2]

            # The device stays open for a second after the sound, then closes.
            try:
                wait_until(10, "the device's close", rests, every=0.2)
            except AssertionError:
                raise AssertionError(f"{moment}: the device did not close after the chime") from None
        elif moment == "about_box_open":
            heard.hears_within(30, "1" * chimes, f"{moment}: no chime for the right answer {first}")
            try:
                kakeru.about_box_opens()
            except AssertionError:
                raise AssertionError(f"{moment}: the about box did not open") from None
        elif moment == "while_a_chime_plays":
            # The chime lasts 0.75 s. (SDL_DISKAUDIODELAY would stretch it,
            # but SDL's disk driver on Windows then takes the delay for the
            # file's name.)
            try:
                wait_until(30, "the chime's start", lambda: heard.size() > before, every=0.02)
            except AssertionError:
                raise AssertionError(f"{moment}: the chime did not start") from None

        # No window manager runs on the test's display, and wine waits 2 s
        # for one each time it hides a window that a manager would manage
        # (and says so): that time is wine's, not the program's, and is
        # left out, and said.
        waits_before = len(WAITS_FOR_A_MANAGER.findall(kakeru.output()))
        sent = time.monotonic()
        kakeru.close(how)
        ended = kakeru.ends_within(CLOSE_SECONDS)
        took_ms = round((time.monotonic() - sent) * 1000)
        waited_ms = (len(WAITS_FOR_A_MANAGER.findall(kakeru.output())) - waits_before) * WAIT_FOR_A_MANAGER_MS
        print(f"{moment}: KAKERU.exe ended {took_ms} ms after {how}, {waited_ms} ms of them wine's wait "
              "for a window manager" if ended else f"{moment}: KAKERU.exe did not end")
        assert ended and took_ms - waited_ms < MOST_CLOSE_SECONDS * 1000, \
            f"{moment}: KAKERU.exe did not end within {MOST_CLOSE_SECONDS} s of {how}"


# A screen reader hears a notification on the main window, of kind Other,
# processed "important, most recent".
KIND_OTHER = "4"
IMPORTANT_MOST_RECENT = "1"
ANSWERED = 3  # questions answered right, then the clock runs out
FIRST_QUESTION = "8 かける 2"
TIME_LEFT_SAID = ["残り 10秒", "残り 5秒"]


class Notifications:
    """What the stand-in uiautomationcore.dll recorded, a line each:
    MS KIND PROCESSING ACTIVITY WINDOW<TAB>WORDS."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        with open(self.path, encoding="utf-8", errors="replace") as record:
            return [line.rstrip("\n") for line in record if line.strip()]

    def said(self):
        """(ms, kind, processing, window, words) of each."""
        found = []
        for line in self.lines():
            head, _, words = line.partition("\t")
            ms, kind, processing, _activity, window = head.split(" ", 4)
            found.append((int(ms), kind, processing, window, words.split("\t")[0]))
        return found

    def first_since(self, since_ms, pattern):
        # since_ms is noted after what came before it was heard: words of the
        # same millisecond came before it.
        return next((words for ms, _, _, _, words in self.said() if ms > since_ms and re.search(pattern, words)),
                    None)


def test_speaks_to_screen_readers(prefix, kakeru, work):
    """A game of KAKERU.exe heard as a Windows screen reader hears it:
    through UI Automation's notifications. wine's own uiautomationcore.dll
    has no notifications; a stand-in built here (uia_stand_in.cpp) takes its
    place in the prefix's system folder and records each notification. The
    words are judged as the orca case judges what orca says (orca_heard.py):
    the title's key, the first question soon after Space, the next one soon
    after each answer, the result, and the title's key again; and here,
    where every notification is recorded, the time left exactly at 10 and
    at 5 seconds. Each is a notification of the main window, of kind
    Other, processed "important, most recent"."""
    cross_compiled(os.path.join(prefix.drive_c, "windows", "system32", "uiautomationcore.dll"),
                   [os.path.join(TESTS, "windows", "uia_stand_in.cpp")], "-luuid",
                   what="the stand-in uiautomationcore.dll")
    prefix.grants("uiautomationcore=n")
    record = os.path.join(prefix.folder, "notifications.txt")
    open(record, "w").close()
    prefix.env["KAKERU_UIA_RECORD"] = prefix.windows_path(record)
    notifications = Notifications(record)
    events = []

    def event(what):
        events.append(f"{now_ms()} {what}")

    def hears(since_ms, pattern, failure):
        try:
            return wait_until(30, f"'{pattern}' said", lambda: notifications.first_since(since_ms, pattern),
                              every=0.1, while_runs=kakeru.process)
        except AssertionError:
            raise AssertionError(f"{failure}; said:\n" + "\n".join(notifications.lines())) from None

    folder = prefix.build.unpack(os.path.join(prefix.folder, "unpacked"))
    kakeru.shows_its_title(os.path.join(folder, "KAKERU.exe"))
    event("title")
    hears(0, "スペースキー", "the title's key was never said")

    since = now_ms()
    event("space")
    kakeru.presses("space")
    for question in range(1, ANSWERED + 1):
        said = hears(since, " かける ", f"no question was said after key {question}")
        assert question > 1 or said == FIRST_QUESTION, f'the first question was said "{said}", not "{FIRST_QUESTION}"'
        a, _, b = said.split()
        digits = f"{int(a) * int(b):02d}"
        since = now_ms()
        event(f"answer {digits}")
        kakeru.presses(*digits)
    kakeru.waits_for(60, f"no result screen with {ANSWERED} right answers", f"result:{ANSWERED}",
                     f"result:{ANSWERED - 1}")
    hears(since, "正解数", "the result was not said")
    since = now_ms()
    event("space")
    kakeru.presses("space")
    kakeru.waits_for(30, "Space on the result screen did not lead back to the title", "title", f"result:{ANSWERED}")
    hears(since, "スペースキー", "the title's key was not said when it came back")
    kakeru.closes_cleanly()

    said = notifications.said()
    for line in notifications.lines():
        print(f"  heard: {line}")
    # What orca_heard.py reads: the time and the words.
    speech = os.path.join(work, "speech.log")
    with open(speech, "w", encoding="utf-8") as out:
        out.writelines(f"{ms} {words}\n" for ms, _, _, _, words in said)
    events_file = os.path.join(work, "events.txt")
    with open(events_file, "w") as out:
        out.write("\n".join(events) + "\n")
    judged = run([PYTHON, os.path.join(TESTS, "orca_heard.py"), speech, events_file], 60, check=False,
                 stderr=subprocess.STDOUT)
    print(judged.output, end="")
    assert judged, "the notifications were not what a player must hear"
    time_left = [found for *_, words in said for found in re.findall(r"残り [0-9]*秒", words)]
    assert time_left == TIME_LEFT_SAID, \
        f"the time left was said as {time_left}, not at 10 and at 5 seconds only"
    others = [entry for entry in said
              if (entry[1], entry[2], entry[3]) != (KIND_OTHER, IMPORTANT_MOST_RECENT, kakeru.caption)]
    assert not others, f"notifications not of kind Other, processed important-most-recent, on the main window: {others}"
