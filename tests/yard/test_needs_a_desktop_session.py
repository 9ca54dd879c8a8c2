"""Without a desktop to show its window on, KAKERU says so in one line and
ends with a failure status, never with the toolkit's abort and core dump:
with no display named at all, with a DISPLAY that names no X server, and
with a WAYLAND_DISPLAY that names no compositor."""
import os

import pytest

from .processes import run

EXPECTED_STATUS = 1


def free_display():
    """A display number with no X server behind it on this machine."""
    for number in range(900, 1000):
        if not (os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise AssertionError("no free display number")


def have_wayland_plugin():
    for folder, _, files in os.walk("/usr/lib"):
        if folder.endswith("/qt6/plugins/platforms") and "libqwayland-generic.so" in files:
            return True
    return False


CASES = {
    "no_display": lambda: {},
    "no_display_xcb_asked": lambda: {"QT_QPA_PLATFORM": "xcb"},
    "dead_x_display": lambda: {"DISPLAY": free_display()},
    "dead_wayland_display": lambda: {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "kakeru-no-compositor"},
}


@pytest.mark.parametrize("case", CASES)
def test_says_it_needs_a_desktop_session(work, case):
    if case == "dead_wayland_display" and not have_wayland_plugin():
        pytest.skip("no Wayland plugin for Qt here: the dead Wayland display is not tried")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    # From an empty folder, where a core dump would land.
    folder = os.path.join(work, case)
    os.mkdir(folder)
    env = {"PATH": os.environ["PATH"], "HOME": work, "XDG_RUNTIME_DIR": runtime, "LC_ALL": "C.UTF-8",
           **CASES[case]()}
    ended = run(["sh", "-c", 'ulimit -c 0 && exec "$0" 2>&1', os.environ["KAKERU"]], 60, env=env,
                cwd=folder, check=False)
    output = ended.output
    print(f"{case}: status {ended.status}: {output}")
    assert ended.status < 128, f"KAKERU was ended by signal {ended.status - 128}"
    assert ended.status == EXPECTED_STATUS
    assert len(output.splitlines()) == 1 and output.endswith("\n"), f"not one line: {output}"
    assert output.startswith("KAKERU: ") and "desktop session (X11 or Wayland)" in output, \
        f"the line does not say what is missing: {output}"
    assert not os.listdir(folder), f"KAKERU left files behind: {os.listdir(folder)}"
