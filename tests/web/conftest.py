"""What the browser tests of the web program start, each torn down in order
from its yield: the yard's private PipeWire session with a null sink to
record (yard.sound_servers), a static web server for the page, and headless
Chromium driven through ChromeDriver. They are started and ended as the
yard's are (yard.processes), and waited for by its wait (yard.waiting); the
yard's own fixtures (yard.conftest: `work`, and a run that ends what it
started when it is stopped or runs out of time) are theirs too.

The page is the folder that scripts/web-build.sh wrote, named by
KAKERU_WEB_BUILD; without it the run ends with status 77 (skipped)."""

import contextlib
import os
import re
import shutil
import sys
import threading
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from yard.conftest import SKIPPED, session_env
from yard.processes import Process
from yard.sound_servers import SoundSession
from yard.waiting import wait_until

pytest_plugins = ("yard.conftest",)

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


@pytest.fixture
def sound_session(work):
    """A private PipeWire session with its null sink as the default sink, as
    the yard's sound cases have: what is started in its environment (`env`)
    plays there, and it records the sink."""
    session = SoundSession(session_env(work))
    try:
        session.start()
        yield session
    finally:
        session.end()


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


def port_told(server, pattern):
    """The port that `server` says in its log it listens on, once it says
    so: each server takes a free port of its own choosing."""
    told = wait_until(START_SECONDS, f"port of {server.name}",
                      lambda: re.search(pattern, server.output()), while_runs=server)
    return int(told[1])


def serve(folder, work, name):
    server = Process(name, [sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1",
                            "--directory", folder, "0"], log=os.path.join(work, f"{name}.log"))
    port = port_told(server, r"^Serving HTTP on \S+ port (\d+)")
    return server, f"http://127.0.0.1:{port}/"


@pytest.fixture
def web_build():
    return Path(os.environ["KAKERU_WEB_BUILD"])


@pytest.fixture
def page_url(web_build, work):
    server, url = serve(web_build, work, "http-server")
    yield url
    server.end()


@pytest.fixture
def page_without_sound_url(web_build, work):
    """The page served with everything but the sound library."""
    folder = Path(work) / "without-sound"
    folder.mkdir()
    for file in web_build.iterdir():
        if file.is_file() and not file.name.startswith("chime."):
            (folder / file.name).symlink_to(file)
    server, url = serve(folder, work, "http-server-without-sound")
    yield url
    server.end()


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

    def _pointer_at(self, x, y):
        """Actions that start with the pointer at page coordinates (x, y),
        which selenium takes from the middle of an element."""
        screen = self.driver.find_element(By.ID, "screen")
        rect = screen.rect
        return ActionChains(self.driver).move_to_element_with_offset(
            screen, x - rect["x"] - rect["width"] / 2, y - rect["y"] - rect["height"] / 2)

    def click(self, x, y):
        """A click at page coordinates."""
        self._pointer_at(x, y).click().perform()

    def drag(self, start, by):
        """A press at page coordinates `start`, moved by `by`, released."""
        half = (by[0] / 2, by[1] / 2)
        self._pointer_at(*start).click_and_hold().move_by_offset(*half).move_by_offset(
            *half).release().perform()

    def console(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    def screenshot(self, file):
        self.driver.save_screenshot(str(file))
        return file


@pytest.fixture
def browser(work, sound_session):
    """Headless Chromium in the sound session's environment (its sound goes
    to that server), driven by ChromeDriver; the page's driver."""
    chromedriver = Process("chromedriver", ["chromedriver", "--port=0"],
                           log=os.path.join(work, "chromedriver.log"), env=sound_session.env)
    try:
        port = port_told(chromedriver, r"started successfully on port (\d+)")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                         "--window-size=800,600", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-quic",
                         f"--user-data-dir={os.path.join(work, 'profile')}"):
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
            # As a player closes the browser; ChromeDriver's group (with
            # what is left of Chromium) only after.
            with contextlib.suppress(Exception):
                driver.quit()
    finally:
        chromedriver.end()
