"""The fixtures of the end-to-end yard: what a test starts, each torn down
from its `yield`, in the reverse order of its start.

  work            a scratch folder, removed at the end
  platform        where KAKERU shows its window: "x11" (the default), on a
                  private Xvfb, or "wayland", natively on a private headless
                  sway; chosen by parametrize("platform", ..., indirect=True)
  kakeru          KAKERU on that platform (kakeru.py), not yet started
  probe           kakeru_probe on that platform (probe.py)
  env             the environment KAKERU and the tools get there, which a
                  test may change before it starts KAKERU
  sessions        sessions(platform, name): more than one KAKERU in a test
  sanitized       whether KAKERU was built with the sanitizers

The built programs come from the environment that ctest sets (KAKERU,
KAKERU_PROBE, ... ; see tests/CMakeLists.txt).
"""
import contextlib
import os
import shutil
import signal
import tempfile

import pytest

from .displays import headless_sway, xvfb as start_xvfb
from .kakeru import Kakeru
from .platforms import Wayland, X11
from .probe import Probe

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the yard


def built(name):
    path = os.environ.get(name)
    if not path:
        raise pytest.UsageError(f"{name} is not set: run the yard's cases through ctest")
    return path


def pytest_configure(config):
    # Ended by SIGTERM, or at the end of its time (below), a case still
    # ends, from its fixtures, what it started.
    def interrupted(signum, frame):
        raise KeyboardInterrupt(f"signal {signal.Signals(signum).name}")
    signal.signal(signal.SIGTERM, interrupted)
    # ctest kills a case at its time-out with SIGKILL, leaving no teardown:
    # the case ends itself before, keeping time enough to end its servers.
    seconds = int(float(os.environ.get("KAKERU_YARD_SECONDS", "0")))
    if seconds:
        def out_of_time(signum, frame):
            raise KeyboardInterrupt(f"the case's {seconds} s are nearly up")
        signal.signal(signal.SIGALRM, out_of_time)
        signal.alarm(max(seconds - min(60, seconds // 4), 1))
    # Programs started from here get SIGINT as from a terminal, whatever
    # this one inherited.
    signal.signal(signal.SIGINT, signal.default_int_handler)


_outcomes = []


def pytest_runtest_logreport(report):
    if report.when == "call" or report.outcome != "passed":
        _outcomes.append(report.outcome)


def pytest_sessionfinish(session, exitstatus):
    outcomes = _outcomes
    if outcomes and all(outcome == "skipped" for outcome in outcomes):
        session.exitstatus = SKIPPED


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    kakeru = item.funcargs.get("kakeru") if hasattr(item, "funcargs") else None
    if report.failed and isinstance(kakeru, Kakeru) and kakeru.output():
        report.sections.append(("KAKERU's output", kakeru.output()))


@pytest.fixture
def work():
    folder = tempfile.mkdtemp(prefix="kakeru-")
    # Another user's sway must be able to reach its own folder in here.
    os.chmod(folder, 0o711)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def session_env(work):
    """The environment of KAKERU and its tools in a session of work's own."""
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ)
    # The window is found by its Japanese title. Under a C locale Qt writes
    # WM_NAME as plain STRING and xdotool no longer matches it; C.UTF-8 is
    # always there on Debian, whatever locale the machine was set up with.
    env.update(LC_ALL="C.UTF-8", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent",
               SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime)
    return env


def open_session(stack, platform, work):
    """KAKERU, not yet started, on a display server of its own (platform
    "x11" or "wayland"), with its files in work; what it starts is ended by
    stack (a contextlib.ExitStack)."""
    env = session_env(work)
    if platform == "x11":
        shown_on = X11(stack.enter_context(start_xvfb(work)))
    elif platform == "wayland":
        sway = stack.enter_context(headless_sway(os.path.join(work, "sway")))
        shown_on = Wayland(sway, built("KAKERU_WL_KEYS"), env["XDG_RUNTIME_DIR"])
        stack.callback(shown_on.end)
    else:
        raise pytest.UsageError(f"no platform {platform}")
    shown_on.into(env)
    kakeru = Kakeru(built("KAKERU"), shown_on, Probe(built("KAKERU_PROBE"), env), env, work)
    stack.callback(kakeru.end)
    return kakeru


@pytest.fixture
def platform(request):
    return getattr(request, "param", "x11")


@pytest.fixture
def kakeru(platform, work):
    with contextlib.ExitStack() as stack:
        yield open_session(stack, platform, work)


@pytest.fixture
def sessions(work):
    """open(platform, name): more sessions than one in a test, each in a
    folder of its own (name) within work."""
    with contextlib.ExitStack() as stack:
        def open_one(platform, name):
            folder = os.path.join(work, name)
            os.mkdir(folder, 0o711)
            return open_session(stack, platform, folder)
        yield open_one


@pytest.fixture
def probe(kakeru):
    return kakeru.probe


@pytest.fixture
def env(kakeru):
    return kakeru.env


@pytest.fixture
def sanitized():
    """Whether KAKERU was built with the sanitizers; ctest says so."""
    value = os.environ.get("KAKERU_SANITIZED")
    assert value in ("0", "1"), f"KAKERU_SANITIZED is {value!r}, not 1 or 0 (ctest sets it from the build)"
    return value == "1"
