"""The Windows program under wine, as the Windows cases meet it: a fresh
wine prefix on a private Xvfb, KAKERU.exe as scripts/windows-build.sh packs
it, started under wine, typed into with real X key events, its screens
judged against the Linux build's own (kakeru_windows_judge) and its sounds
heard through SDL's disk driver (kakeru_heard_on_disk).

The prefix's wine server runs in the foreground as a process of the test's
own. Every wine program is a client of that server and is ended by it: at
the end `wineserver -k` ends this prefix's programs, and the server's own
end takes any left. A wine program's group keeps what it started for the
server (the prefix's services, the uninstaller's copy of itself), so it is
run with `leaves`.

ctest says where things are: KAKERU_WINDOWS_BUILD (the folder the build
wrote; without it the case is skipped), KAKERU_WINDOWS_JUDGE,
KAKERU_HEARD_ON_DISK and KAKERU_PROBE."""
import contextlib
import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

import pytest

from .displays import xvfb
from .processes import Process, run
from .waiting import wait_until

# On two busy cores wine may take many seconds to start or to answer: only
# a hang misses these.
START_SECONDS = 120
CLOSE_SECONDS = 30
# A fresh prefix takes about a minute on a busy machine.
PREFIX_SECONDS = 300
# What X keycode each keypad digit is (the same on every layout).
KEYPAD = (90, 87, 88, 89, 83, 84, 85, 79, 80, 81)
CROSS_COMPILER = "x86_64-w64-mingw32-g++-posix"


def wine_program():
    """wine64, which Debian puts outside PATH; None when not installed."""
    found = shutil.which("wine64")
    if not found and os.access("/usr/lib/wine/wine64", os.X_OK):
        found = "/usr/lib/wine/wine64"
    return found


class WindowsBuild:
    """The zip and the installer that scripts/windows-build.sh wrote."""

    def __init__(self):
        folder = os.environ.get("KAKERU_WINDOWS_BUILD", "")
        zips = sorted(glob.glob(os.path.join(folder, "KAKERU-*-windows-x64.zip"))) if folder else []
        if not zips:
            pytest.skip(f"no Windows build in {folder!r} (bash scripts/windows-build.sh makes it)")
        self.folder = folder
        self.zip = zips[0]
        self.setup = self.zip[:-len(".zip")] + "-setup.exe"

    def unpack(self, into):
        """Unpacks the zip into the folder `into`; gives the program's folder."""
        os.makedirs(into, exist_ok=True)
        run(["unzip", "-q", self.zip], 120, cwd=into)
        return os.path.join(into, os.path.basename(self.zip)[:-len(".zip")])


def cross_compiled(output, sources, *flags, what):
    """A DLL built with mingw-w64 for a stand-in; skips the case without it."""
    if not shutil.which(CROSS_COMPILER):
        pytest.skip(f"no {CROSS_COMPILER} to build {what}")
    built = run([CROSS_COMPILER, "-shared", "-static", "-O1", "-o", output, *sources, *flags], 300,
                check=False, stderr=subprocess.STDOUT)
    assert built, f"{what} did not build: {built.output}"


class Prefix:
    """A fresh wine prefix with its own server, on a private Xvfb."""

    def __init__(self, wine, folder, display):
        self.wine = wine
        self.server_program = os.path.join(os.path.dirname(wine), "wineserver")
        self.folder = folder
        self.drive_c = os.path.join(folder, "prefix", "drive_c")
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        # The window is found by its Japanese title, which xdotool matches
        # only under a UTF-8 locale.
        self.env.update(DISPLAY=display, LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime,
                        WINEPREFIX=os.path.join(folder, "prefix"), WINEDEBUG="-all", WINEARCH="win64",
                        # No Mono or Gecko to fetch, and no menu entries
                        # written to this machine's desktop.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        SDL_AUDIODRIVER="dummy")
        self.server = None

    def start(self):
        started = time.monotonic()
        os.mkdir(self.env["WINEPREFIX"])
        self.server = Process("wineserver", [self.server_program, "--foreground", "--persistent"],
                              log=os.path.join(self.folder, "wineserver.log"), env=self.env)
        wait_until(60, "wine server's socket", self.server_listens, while_runs=self.server)
        booted = self.runs("wineboot", "--init", seconds=PREFIX_SECONDS, check=False)
        if not booted:
            # Beside other prefixes' servers on a loaded machine, wine has
            # made the prefix ("configuration ... has been updated") and then
            # failed to start the wineboot it was asked for ("ShellExecuteEx
            # failed: Internal error"). A second boot in the made prefix
            # takes seconds and fails too if the prefix itself is broken.
            print(f"wine's first boot in the prefix failed, booting again: {booted.output}")
            booted = self.runs("wineboot", "--init", seconds=PREFIX_SECONDS, check=False)
        assert booted, f"wine could not make its prefix: {booted.output}"
        print(f"wine prefix made in {time.monotonic() - started:.0f} s")

    def server_folder(self):
        """The folder of /tmp that Debian's wine names in the prefix's file
        wineserver, where the server keeps its socket and lock; None
        without one."""
        with contextlib.suppress(OSError), open(os.path.join(self.env["WINEPREFIX"], "wineserver")) as named:
            return os.path.join("/tmp", named.read().strip())
        return None

    def server_listens(self):
        """Whether the server's socket is there: in /tmp/.wine-UID, or, as
        Debian's wine keeps it, in the folder of /tmp that the prefix's
        file wineserver names; in server-DEVICE-INODE (of the prefix)."""
        prefix = os.stat(self.env["WINEPREFIX"])
        folders = [f"/tmp/.wine-{os.getuid()}", self.server_folder()]
        return any(folder and os.path.exists(os.path.join(folder, f"server-{prefix.st_dev:x}-{prefix.st_ino:x}", "socket"))
                   for folder in folders)

    def end(self):
        if self.server is not None and self.server.runs():
            run([self.server_program, "-k"], 60, env=self.env, check=False)
        if self.server is not None:
            self.server.end(CLOSE_SECONDS)
            # The server leaves its folder of /tmp behind, one per prefix.
            folder = self.server_folder()
            if folder and os.path.basename(folder).startswith("wine-"):
                shutil.rmtree(folder, ignore_errors=True)

    def runs(self, *args, seconds=120, check=True, env=None):
        """A wine program run to its end; what it started stays with the server."""
        return run([self.wine, *args], seconds, env=env or self.env, check=check, leaves=True,
                   stderr=subprocess.STDOUT)

    def windows_path(self, path):
        return self.runs("winepath", "-w", path).output.strip()

    def grants(self, *overrides):
        """More DLL overrides, such as "uiautomationcore=n"."""
        self.env["WINEDLLOVERRIDES"] = ";".join([self.env["WINEDLLOVERRIDES"], *overrides])


@contextlib.contextmanager
def wine_prefix():
    """The prefix, made and started; ended with its server, and removed."""
    build = WindowsBuild()
    wine = wine_program()
    if not wine:
        pytest.skip("no wine64 here (install wine64)")
    # In the build tree rather than in /tmp, which may be a small tmpfs: a
    # prefix takes about 700 MB.
    folder = tempfile.mkdtemp(prefix="wine-session-", dir=os.getcwd())
    try:
        with xvfb(folder, "1024x768x24") as display:
            prefix = Prefix(wine, folder, display)
            prefix.build = build
            try:
                prefix.start()
                yield prefix
            finally:
                prefix.end()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class Listener:
    """SDL's disk driver truncates its file at each opening of the device,
    and chime.dll closes the device after a quiet time: through a FIFO, one
    reader appends every opening to one recording. It holds the FIFO open
    for writing too, so that it never sees an end, and an opening never
    finds the FIFO without a reader."""

    def __init__(self, prefix):
        self.folder = prefix.folder
        fifo = os.path.join(prefix.folder, "sound.fifo")
        self.recording = os.path.join(prefix.folder, "heard.raw")
        os.mkfifo(fifo)
        both_ways = os.open(fifo, os.O_RDWR)
        try:
            with open(self.recording, "ab") as recording:
                self.reader = Process("the FIFO's reader", ["cat"], stdin=both_ways, stdout=recording)
        finally:
            os.close(both_ways)
        prefix.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=prefix.windows_path(fifo))

    def size(self):
        return os.path.getsize(self.recording)

    def sounds(self, since=0):
        """The sounds in the recording from byte `since` on, "1" the chime
        and "2" the buzz, cut-off marks left out (a sound that `since` cuts
        into is left out); with the judge's words, and None for the sounds
        if it found something else."""
        part = os.path.join(self.folder, "heard-part.raw")
        with open(self.recording, "rb") as whole, open(part, "wb") as out:
            whole.seek(since // 2 * 2)  # from a whole sample on
            out.write(whole.read())
        judged = run([os.environ["KAKERU_HEARD_ON_DISK"], *(["--mid-sound"] if since else []), part], 60,
                     check=False, stderr=subprocess.STDOUT)
        said = re.search(r"^heard: (.*)$", judged.output, re.M)
        if not judged or not said:
            return None, judged.output
        sounds = said.group(1).strip()
        return ("" if sounds == "nothing" else sounds.replace("'", "")), judged.output

    def hears_within(self, seconds, pattern, failure, since=0):
        """Waits until the sounds heard from byte `since` on are `pattern`,
        a regular expression over all of them."""
        last = [None, ""]

        def heard():
            last[:] = self.sounds(since)
            return last[0] is not None and re.fullmatch(pattern, last[0])

        try:
            wait_until(seconds, f"sounds {pattern}", heard, every=0.2)
        except AssertionError:
            raise AssertionError(f"{failure}; heard {last[0] or 'nothing'}: {last[1]}") from None
        print(f"heard: {last[0]}")

    def end(self):
        self.reader.end()


class WindowsKakeru:
    """KAKERU.exe under wine in the prefix: started, typed into, looked at
    and closed as a player does."""

    def __init__(self, prefix, probe):
        self.prefix = prefix
        self.probe = probe
        self.caption = probe.caption()
        self.process = None
        self.window = None
        self.log = os.path.join(prefix.folder, "wine.log")

    def start(self, exe, folder=None):
        """Starts exe under wine in folder (default: exe's own) and waits
        for its window."""
        assert self.process is None or not self.process.runs(), "KAKERU.exe runs already"
        self.process = Process("KAKERU.exe", [self.prefix.wine, exe], log=self.log, env=self.prefix.env,
                               cwd=folder or os.path.dirname(exe), leaves=True)
        # xdotool gives up with BadWindow when a window it looks at goes
        # meanwhile, as wine's helper windows do while a program starts: it
        # looks again until the deadline.
        def visible_windows():
            found = run(["xdotool", "search", "--onlyvisible", "--all", "--name", f"^{self.caption}$"],
                        30, env=self.prefix.env, check=False, stderr=subprocess.DEVNULL)
            return found.output.split() if found else None
        try:
            windows = wait_until(START_SECONDS, "visible KAKERU window", visible_windows, every=0.2,
                                 while_runs=self.process)
        except AssertionError as missed:
            raise AssertionError(f"{missed}: {self.output()}") from None
        self.window = windows[0]
        # There is no window manager to give it the focus.
        self.focus(self.window)

    def shows_its_title(self, exe, folder=None, failure="the title screen did not show"):
        self.start(exe, folder)
        self.waits_for(START_SECONDS, failure, "title", "result:0")

    def runs(self):
        return self.process is not None and self.process.runs()

    def output(self):
        return self.process.output() if self.process else ""

    def xdotool(self, *args, seconds=60):
        return run(["xdotool", *args], seconds, env=self.prefix.env)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def presses(self, *keys):
        """X key events, as xdotool names them (or X keycodes)."""
        self.xdotool("key", "--delay", "20", *[str(key) for key in keys])

    def clicks(self, x, y, window=None):
        self.xdotool("mousemove", "--window", window or self.window, str(x), str(y), "click", "1")

    def windows(self):
        found = run(["xdotool", "search", "--onlyvisible", "--all", "--name", f"^{self.caption}$"], 30,
                    env=self.prefix.env, check=False)
        return found.output.split()

    def about_box(self):
        """The about box's window, if it shows now."""
        others = [window for window in self.windows() if window != self.window]
        return others[0] if others else None

    def about_box_opens(self):
        """ヘルプ → バージョン情報 with the mouse and the keyboard; gives
        the about box's window."""
        self.clicks(73, 11)
        self.presses("Down", "Return")
        return wait_until(30, "the about box", self.about_box, every=0.2)

    def grab(self, picture, window=None):
        return run(["import", "-window", window or self.window, picture], 30, env=self.prefix.env,
                   check=False)

    def shows(self, screen, *others, window=None):
        """The judge's words if the window shows screen, more like it than
        like any of others; else None."""
        shot = os.path.join(self.prefix.folder, "now.png")
        if not self.grab(shot, window):
            return None
        judged = run([os.environ["KAKERU_WINDOWS_JUDGE"], "screen", shot, screen, *others], 120,
                     env=dict(self.prefix.env, QT_QPA_PLATFORM="offscreen"), check=False,
                     stderr=subprocess.STDOUT)
        self.likeness = judged.output
        return judged.output or True if judged else None

    def waits_for(self, seconds, failure, screen, *others, window=None):
        """Waits until the window shows screen more than any of others."""
        self.likeness = ""
        try:
            words = wait_until(seconds, f"{screen} screen", lambda: self.shows(screen, *others, window=window),
                               every=0.2, while_runs=self.process)
        except AssertionError:
            folder = os.environ.get("KAKERU_SCREENSHOTS")
            if folder:
                self.grab(os.path.join(folder, f"windows-not-{screen}.png"), window)
            raise AssertionError(f"{failure}:\n{self.likeness}\n{self.output()}") from None
        print(words, end="")

    def shoot(self, name, window=None):
        """Keeps a picture of the window in $KAKERU_SCREENSHOTS, if set."""
        folder = os.environ.get("KAKERU_SCREENSHOTS")
        if folder:
            self.grab(os.path.join(folder, f"windows-{name}.png"), window)

    def close(self, how):
        """Closes the window as a player does: alt+F4, or close_box (the
        window manager's WM_DELETE_WINDOW, which wine turns into the close
        box's WM_CLOSE)."""
        if how == "alt+F4":
            self.xdotool("windowfocus", "--sync", self.window, "key", "alt+F4")
        elif how == "close_box":
            self.probe("close", self.window)
        else:
            raise ValueError(f"no way to close a window called {how}")

    def ends_within(self, seconds):
        """Whether KAKERU.exe ended within `seconds`; left running, it is
        ended with the prefix."""
        try:
            wait_until(seconds, "end of KAKERU.exe", lambda: not self.process.runs(), every=0.02)
        except AssertionError:
            return False
        self.process.ends_within(1)
        return True

    def closes_cleanly(self):
        self.close("alt+F4")
        assert self.ends_within(CLOSE_SECONDS), \
            f"KAKERU.exe did not end within {CLOSE_SECONDS} s of Alt+F4: {self.output()}"

    def end(self):
        """The last resort, at the case's end: a KAKERU.exe left running (the
        case failed) is ended, and the prefix's end takes what it left."""
        if self.process is not None:
            self.process.end(CLOSE_SECONDS)
