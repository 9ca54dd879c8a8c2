"""The desktop a screen reader sees: a session bus of the test's own with
the accessibility bus and its registry (at-spi2-core) on it, and the screen
reader orca with speech-dispatcher, each ended with the test."""
import os
import shutil
import time

from .processes import Process, run
from .waiting import wait_until

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"


class AccessibilityBus:
    """Starts the bus and the launcher; env (the test's) is sent to them.
    Qt talks to the accessibility bus only when asked, as a screen reader's
    desktop does: ask_qt=False leaves that to KAKERU."""

    def __init__(self, env, work, ask_qt=True):
        assert os.access(LAUNCHER, os.X_OK), f"{LAUNCHER} is missing (at-spi2-core)"
        self.env = env
        self.work = work
        self.processes = []
        bus = os.path.join(work, "bus")
        env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        self.processes.append(Process("dbus-daemon", ["dbus-daemon", "--session", "--nofork",
                                                      f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
                                      log=os.path.join(work, "dbus.log"), env=env))
        wait_until(30, "session bus", lambda: os.path.exists(bus), while_runs=self.processes[0])
        # The launcher and the registry it starts, in a group of their own.
        self.at_spi_log = os.path.join(work, "at-spi.log")
        self.processes.append(Process("at-spi-bus-launcher", [LAUNCHER, "--launch-immediately"],
                                      log=self.at_spi_log, env=env))
        if ask_qt:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        else:
            env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)

    def about_box(self, caption, *options):
        """at_spi_about_box.py: what a screen reader meets in the about box."""
        return run([PYTHON, os.path.join(TESTS, "at_spi_about_box.py"), caption, *options], 120,
                   env=self.env, check=False)

    def end(self):
        for process in reversed(self.processes):
            process.end()


class Orca:
    """speech-dispatcher in the foreground, on a socket of the test's own,
    into ALSA's null device, and orca with a fresh user's settings, its
    utterances kept (each a SPEECH OUTPUT line of its debug log, after the
    wall-clock time in ms it came at, by orca_log.py)."""

    def __init__(self, env, work):
        self.env = env
        self.processes = []
        # A fresh user for orca: its settings start from the defaults, on no
        # other user's sound or speech.
        home = os.path.join(work, "home")
        env.update(HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share")
        os.makedirs(home)
        # Nothing may start another speech-dispatcher out of sight of the test.
        config = os.path.join(work, "speechd")
        shutil.copytree("/etc/speech-dispatcher", config)
        with open(os.path.join(config, "speechd.conf"), "a") as out:
            out.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        socket = os.path.join(work, "speechd.sock")
        speechd = Process("speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method", "unix_socket",
            "--socket-path", socket, "--config-dir", config, "--log-dir", work],
            log=os.path.join(work, "speechd.out"), env=env)
        self.processes.append(speechd)
        env.update(SPEECHD_ADDRESS=f"unix_socket:{socket}", SPEECHD_CMD="/bin/false")
        wait_until(30, "start of speech-dispatcher", lambda: os.path.exists(socket), while_runs=speechd)

        # Orca will not start beside any other orca of the same user, even one
        # on another display and bus, as another test's may be; it looks for
        # them with pgrep, which here looks in orca's own session only. (Nor
        # is it ever started with --replace, which kills every other orca of
        # the user.)
        tools = os.path.join(work, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "pgrep"), "w") as pgrep:
            pgrep.write('#!/bin/sh\nexec /usr/bin/pgrep --session 0 "$@"\n')
        os.chmod(os.path.join(tools, "pgrep"), 0o755)
        self.speech = os.path.join(work, "speech.log")
        open(self.speech, "w").close()
        orca_env = dict(env, PATH=f"{tools}:{env['PATH']}")
        self.orca = Process("orca", [PYTHON, os.path.join(TESTS, "orca_log.py"), self.speech,
                                     os.path.join(work, "orca.log")],
                            log=os.path.join(work, "orca.out"), env=orca_env)
        self.processes.append(self.orca)

    def said(self):
        with open(self.speech, encoding="utf-8", errors="replace") as lines:
            return lines.read()

    def heard_since(self, since_ms, text):
        """Whether orca has said text after since_ms (wall clock). An event
        is noted once what came before it was heard: words heard in the same
        millisecond came before it, and must not answer the next wait."""
        for line in self.said().splitlines():
            at, _, words = line.partition(" ")
            if int(at) > since_ms and text in words:
                return True
        return False

    def end(self):
        for process in reversed(self.processes):
            process.end()


def now_ms():
    return time.time_ns() // 1_000_000
