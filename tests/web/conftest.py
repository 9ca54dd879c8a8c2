"""What the browser tests of the web program start, each torn down in order
from its yield: a private PipeWire session with a null sink to record, a
static web server for the page, and headless Chromium driven through
ChromeDriver. Every process is in a process group of its own and is ended by
that group; every wait is `wait_until`, with a deadline.

The page is the folder that scripts/web-build.sh wrote, named by
KAKERU_WEB_BUILD; without it the run ends with status 77 (skipped)."""

import contextlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from yard.waiting import wait_until

SKIPPED = 77
START_SECONDS = 30


def pytest_sessionstart(session):
    build = os.environ.get("KAKERU_WEB_BUILD", "")
    if not build or not (Path(build) / "index.html").is_file():
        print("no web build named (KAKERU_WEB_BUILD): run bash scripts/web-build.sh first")
        pytest.exit("no web build", returncode=SKIPPED)
    for tool in ("chromium", "chromedriver", "pipewire", "wireplumber", "pipewire-pulse", "pactl",
                 "parec", "dbus-daemon"):
        if shutil.which(tool) is None:
            pytest.exit(f"{tool} is not installed", returncode=SKIPPED)


class Group:
    """A process in a process group of its own, ended by that group."""

    def __init__(self, args, log, **options):
        self.log = log
        with open(log, "wb") as out:
            self.process = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, start_new_session=True,
                                            **options)

    def running(self):
        return self.process.poll() is None

    def end(self, sig=signal.SIGTERM, seconds=10):
        if self.running():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, sig)
            try:
                self.process.wait(seconds)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(seconds)
        # What the group started may outlive its leader (Chromium's helpers).
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.process.pid, signal.SIGKILL)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def work(tmp_path):
    return tmp_path


@pytest.fixture
def sound_session(work):
    """A private PipeWire with a null sink as the default sink; the
    environment a client needs to reach it."""
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime),
               DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/bus",
               PULSE_SERVER=f"unix:{runtime}/pulse/native",
               XDG_CONFIG_HOME=str(runtime / "config"), XDG_STATE_HOME=str(runtime / "state"))
    env.pop("PIPEWIRE_REMOTE", None)
    groups = []

    def start(name, *args):
        groups.append(Group(list(args), work / f"{name}.log", env=env))

    def pactl(*args):
        return subprocess.run(["pactl", *args], env=env, capture_output=True, text=True, timeout=10)

    try:
        start("dbus", "dbus-daemon", "--session", "--nofork", "--nopidfile",
              f"--address={env['DBUS_SESSION_BUS_ADDRESS']}")
        wait_until(START_SECONDS, "the session bus", lambda: (runtime / "bus").exists())
        start("pipewire", "pipewire")
        wait_until(START_SECONDS, "pipewire", lambda: (runtime / "pipewire-0").exists())
        start("wireplumber", "wireplumber")
        start("pipewire-pulse", "pipewire-pulse")
        wait_until(START_SECONDS, "pipewire-pulse", lambda: pactl("info").returncode == 0)
        assert pactl("load-module", "module-null-sink", "sink_name=kakeru_web_sink").returncode == 0
        wait_until(START_SECONDS, "the null sink as the default sink",
                   lambda: pactl("set-default-sink", "kakeru_web_sink").returncode == 0 and
                           pactl("get-default-sink").stdout.strip() == "kakeru_web_sink")
        yield env
    finally:
        for group in reversed(groups):
            group.end()


class Recording:
    """What reaches the null sink, as the sound judge reads it: raw
    float32le stereo at 11025 Hz."""

    def __init__(self, env, work):
        self.file = work / "sink.raw"
        self.group = Group(["parec", "-d", "kakeru_web_sink.monitor", "--format=float32le",
                            "--rate=11025", "--channels=2", "--latency-msec=100", "--raw",
                            str(self.file)], work / "parec.log", env=env)
        wait_until(START_SECONDS, "the recording to start",
                   lambda: self.file.exists() and self.file.stat().st_size > 0)

    def stop(self):
        # parec writes out what it has when interrupted.
        self.group.end(signal.SIGINT)
        return self.file


class StallWatch:
    """How late, at worst, the machine wakes a thread that sleeps 5 ms at a
    time: a machine that holds it longer than the browser's sound buffer
    holds the browser's sound too."""

    def __init__(self):
        self.worst_ms = 0.0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            before = time.monotonic()
            time.sleep(0.005)
            self.worst_ms = max(self.worst_ms, (time.monotonic() - before - 0.005) * 1000)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.worst_ms


def serve(folder, work, name):
    port = free_port()
    group = Group([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                   str(folder), str(port)], work / f"{name}.log")
    wait_until(START_SECONDS, "the web server", lambda: _answers(port))
    return group, f"http://127.0.0.1:{port}/"


def _answers(port):
    with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), 1):
        return True
    return False


@pytest.fixture
def web_build():
    return Path(os.environ["KAKERU_WEB_BUILD"])


@pytest.fixture
def page_url(web_build, work):
    group, url = serve(web_build, work, "http-server")
    yield url
    group.end()


@pytest.fixture
def page_without_sound_url(web_build, work):
    """The page served with everything but the sound library."""
    folder = work / "without-sound"
    folder.mkdir()
    for file in web_build.iterdir():
        if file.is_file() and not file.name.startswith("chime."):
            (folder / file.name).symlink_to(file)
    group, url = serve(folder, work, "http-server-without-sound")
    yield url
    group.end()


# The words of the live region, each as it is said, kept from the page's start.
# And the length of each sound the page starts in Web Audio, which tells the
# two sounds apart.
WORDS_KEEPER = """
window.kakeruSaid = [];
window.kakeruSounds = [];
const startSound = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (...args) {
  window.kakeruSounds.push(this.buffer ? this.buffer.duration : 0);
  return startSound.apply(this, args);
};
document.addEventListener("DOMContentLoaded", () => {
  const region = document.getElementById("announcer");
  new MutationObserver(() => {
    if (region.textContent) window.kakeruSaid.push([performance.now(), region.textContent]);
  }).observe(region, {childList: true, subtree: true, characterData: true});
});
"""


class Page:
    """The page in the browser, used as a player does: keys, clicks, and
    what the page shows and says."""

    def __init__(self, driver):
        self.driver = driver

    def open(self, url):
        self.driver.get(url)
        wait_until(START_SECONDS, "the program's screen", lambda: self.driver.execute_script(
            "return document.getElementById('screen').style.display === 'block'"))
        wait_until(START_SECONDS, "the title's words", self.said)

    def said(self):
        return [words for _, words in self.driver.execute_script("return window.kakeruSaid")]

    def said_at(self):
        return self.driver.execute_script("return window.kakeruSaid")

    def sounds_started(self):
        """The length in seconds of each sound started so far."""
        return self.driver.execute_script("return window.kakeruSounds")

    def wait_to_say(self, count, seconds=START_SECONDS):
        return wait_until(seconds, f"{count} announcements (so far: {self.said()})",
                          lambda: len(self.said()) >= count and self.said())

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def click(self, x, y):
        """A click at page coordinates."""
        screen = self.driver.find_element(By.ID, "screen")
        rect = screen.rect
        ActionChains(self.driver).move_to_element_with_offset(
            screen, x - rect["x"] - rect["width"] / 2, y - rect["y"] - rect["height"] / 2
        ).click().perform()

    def drag(self, start, by):
        """A press at page coordinates `start`, moved by `by`, released."""
        screen = self.driver.find_element(By.ID, "screen")
        rect = screen.rect
        ActionChains(self.driver).move_to_element_with_offset(
            screen, start[0] - rect["x"] - rect["width"] / 2, start[1] - rect["y"] - rect["height"] / 2
        ).click_and_hold().move_by_offset(by[0] / 2, by[1] / 2).move_by_offset(
            by[0] / 2, by[1] / 2).release().perform()

    def console(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    def screenshot(self, file):
        self.driver.save_screenshot(str(file))
        return file


@contextlib.contextmanager
def chromium(work, env):
    """Headless Chromium with the environment `env` (its sound goes to the
    server named there), driven by ChromeDriver on a port of its own."""
    port = free_port()
    driver_group = Group(["chromedriver", f"--port={port}"], work / "chromedriver.log", env=env)
    try:
        wait_until(START_SECONDS, "ChromeDriver", lambda: _answers(port))
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                         "--window-size=800,600", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-quic",
                         f"--user-data-dir={work / 'profile'}"):
            options.add_argument(argument)
        # Chromium will not start as root with its sandbox; a user's has it on.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
        try:
            # ChromeDriver's own command for the DevTools protocol.
            driver.command_executor._commands["cdp"] = ("POST", "/session/$sessionId/goog/cdp/execute")
            driver.execute("cdp", {"cmd": "Page.addScriptToEvaluateOnNewDocument",
                                   "params": {"source": WORDS_KEEPER}})
            yield Page(driver)
        finally:
            # As a player closes the browser; the group only after.
            with contextlib.suppress(Exception):
                driver.quit()
    finally:
        driver_group.end()


@pytest.fixture
def browser(work, sound_session):
    with chromium(work, sound_session) as page:
        yield page
