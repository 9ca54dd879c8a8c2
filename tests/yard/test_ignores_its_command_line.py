"""KAKERU takes no command line: with the toolkit's options -reverse,
-style, -stylesheet, -qwindowgeometry, -platform and the like it shows the
very same window, pixel for pixel, at the same place, under the same title
and window class, as without them. The platform's environment variables
still work: QT_SCALE_FACTOR=2 draws the window twice as large."""
import filecmp
import os

import pytest

from .processes import run

RED = "red.qss"  # a style sheet, written into the scratch folder
OPTIONS = {
    "reverse": ["-reverse"],
    "reverse_double_dash": ["--reverse"],
    "style": ["-style", "Windows"],
    "stylesheet": ["-stylesheet", RED],
    "window_geometry": ["-qwindowgeometry", "200x120+30+40"],
    "x11_geometry": ["-geometry", "200x120+30+40"],
    "window_title": ["-qwindowtitle", "Other"],
    "x11_title": ["-title", "Other"],
    "x11_name": ["-name", "Other"],
    "platform": ["-platform", "offscreen"],
    "display": ["-display", ":9999"],
    "x11_font_and_colours": ["-fn", "fixed", "-bg", "red", "-fg", "yellow"],
    "everything_at_once": ["-reverse", "-style", "Windows", "-stylesheet", RED,
                           "-qwindowgeometry", "200x120+30+40"],
}


def run_with(kakeru, work, name, args=()):
    """KAKERU started with args, as a desktop entry or a terminal would pass
    them; gives the picture it shows and its place, size, title and class."""
    kakeru.start(args=[os.path.join(work, a) if a == RED else a for a in args])
    # The game's own drawing of the title is at scale 1.
    if "QT_SCALE_FACTOR" not in kakeru.env:
        kakeru.waits_for("title", 30, f"{name}: the title screen did not show as drawn by the game")
    picture = os.path.join(work, f"{name}.png")
    kakeru.grab(picture)
    geometry = run(["xdotool", "getwindowgeometry", "--shell", kakeru.window], 30, env=kakeru.env).output
    names = run(["xprop", "-id", kakeru.window, "WM_CLASS", "WM_NAME", "_NET_WM_NAME"], 30,
                env=kakeru.env).output
    kakeru.closes_cleanly()
    seen = [line for line in geometry.splitlines() if not line.startswith("WINDOW=")] + names.splitlines()
    return picture, seen


@pytest.mark.parametrize("name", OPTIONS)
def test_ignores_its_command_line(kakeru, work, name):
    with open(os.path.join(work, RED), "w") as sheet:
        sheet.write("QWidget { background: red; color: yellow; }\n")
    plain_picture, plain = run_with(kakeru, work, "plain")
    picture, seen = run_with(kakeru, work, name, OPTIONS[name])
    assert seen == plain, f"{OPTIONS[name]} changed the window's place, size, title or class"
    assert filecmp.cmp(plain_picture, picture, shallow=False), f"{OPTIONS[name]} changed what the window shows"
    print(f"{' '.join(OPTIONS[name])}: the same window")


def test_still_takes_the_desktops_settings(kakeru, work):
    _, plain = run_with(kakeru, work, "plain")
    kakeru.env["QT_SCALE_FACTOR"] = "2"
    _, scaled = run_with(kakeru, work, "scaled")

    def width(seen):
        return int(next(line for line in seen if line.startswith("WIDTH=")).split("=")[1])

    print(f"QT_SCALE_FACTOR=2: width {width(scaled)} against {width(plain)}")
    assert width(scaled) == 2 * width(plain), "QT_SCALE_FACTOR=2 no longer scales the window"
