"""The fixtures of the end-to-end yard: what a test starts, each torn down
from its `yield`, in the reverse order of its start.

  work            a scratch folder, removed at the end
  env             the environment KAKERU and the tools get (a copy, which
                  a test may change before it starts KAKERU)
  xvfb            a private Xvfb's DISPLAY
  sway            a private headless sway's sockets
  platform        where KAKERU shows its window: "x11" (the default) or
                  "wayland", chosen by parametrize(..., indirect=True)
  probe           kakeru_probe on that platform
  kakeru          KAKERU on that platform (kakeru.py), not yet started

The built programs come from the environment that ctest sets (KAKERU,
KAKERU_PROBE, ... ; see tests/CMakeLists.txt).
"""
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
    # ctest ends a test that runs too long with SIGTERM: the fixtures then
    # still end what they started.
    def interrupted(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, interrupted)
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


@pytest.fixture
def env(work):
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    session = dict(os.environ)
    # The window is found by its Japanese title. Under a C locale Qt writes
    # WM_NAME as plain STRING and xdotool no longer matches it; C.UTF-8 is
    # always there on Debian, whatever locale the machine was set up with.
    session.update(LC_ALL="C.UTF-8", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent",
                   SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime)
    return session


@pytest.fixture
def xvfb(work):
    with start_xvfb(work) as display:
        yield display


@pytest.fixture
def sway(work):
    with headless_sway(os.path.join(work, "sway")) as server:
        yield server


@pytest.fixture
def platform(request, env, work):
    name = getattr(request, "param", "x11")
    if name == "x11":
        chosen = X11(request.getfixturevalue("xvfb"))
        chosen.into(env)
        yield chosen
    elif name == "wayland":
        chosen = Wayland(request.getfixturevalue("sway"), built("KAKERU_WL_KEYS"),
                         env["XDG_RUNTIME_DIR"])
        chosen.into(env)
        yield chosen
        chosen.end()
    else:
        raise pytest.UsageError(f"no platform {name}")


@pytest.fixture
def probe(platform, env):
    return Probe(built("KAKERU_PROBE"), env)


@pytest.fixture
def kakeru(platform, probe, env, work):
    program = Kakeru(built("KAKERU"), platform, probe, env, work)
    yield program
    program.end()


@pytest.fixture
def sanitized():
    """Whether KAKERU was built with the sanitizers; ctest says so."""
    value = os.environ.get("KAKERU_SANITIZED")
    assert value in ("0", "1"), f"KAKERU_SANITIZED is {value!r}, not 1 or 0 (ctest sets it from the build)"
    return value == "1"
