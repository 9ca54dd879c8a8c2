"""The about box and the icons:
- natively on Wayland, the about box opens and closes during a game with
  the keyboard alone (Alt and the arrow keys walk the menu bar to ヘルプ →
  バージョン情報, since the menus have no shortcut keys). It must show its
  icon, title, version and OK button; digits typed while it is the active
  window must not reach the game; OK (pressed with Space) must hide it and
  give the keys back to the game, which goes on; opened again, its close
  box must close it and leave KAKERU running;
- on a screen that scales by 2 the icons are drawn from pictures of twice
  their size: on X11 (QT_SCALE_FACTOR=2) the window icon KAKERU gives the
  window manager comes in sizes of twice 32 x 32 and more, and the about
  box's icon is sharp; on Wayland (sway's `output scale 2`) the about box
  keeps its logical size and its icon is sharp."""
import os
import re

import pytest

from .pictures import about_icon_turns_sharp
from .processes import run
from .waiting import wait_until

SCALE = 2


@pytest.mark.parametrize("platform", ["wayland"], indirect=True)
def test_opens_the_about_box(kakeru, probe, work):
    shown_on = kakeru.platform
    kakeru.shows_its_title()
    kakeru.presses("space")
    typed = probe.answer_keys(1)
    kakeru.presses(typed)
    kakeru.waits_for(f"game:{typed}", 10, "the game did not take the first answer")

    about, box = kakeru.about_box_opens()
    shot = os.path.join(work, "about.png")

    def about_box_shows():
        shown_on.grab(kakeru, shot, box)
        return probe.matches(shot, "about")

    wait_until(10, "about box with its icon, title, version and OK", about_box_shows)
    kakeru.shoot("about", box)

    def about_box_closes(how):
        try:
            wait_until(30, "closing of the about box", lambda: shown_on.other_window(kakeru) is None)
        except AssertionError:
            raise AssertionError(f"the about box did not close {how}") from None

    # OK has the focus, and Space presses it.
    kakeru.presses("5", "6")
    kakeru.presses("space")
    about_box_closes("with OK")
    kakeru.waits_for(f"game:{typed}", 5, "digits typed into the about box reached the game")
    # The keys are the game's again: the next answer counts.
    later = probe.answer_keys(1, 1)
    kakeru.presses(later)
    kakeru.waits_for(f"game:{typed}{later}", 10,
                     f"after the about box the game does not show the next answer alone ({later})")

    about, box = kakeru.about_box_opens()
    shown_on.close(kakeru, about)
    about_box_closes("with its close box")
    assert kakeru.runs(), "KAKERU did not survive the close box of the about box"
    try:
        kakeru.waits_for(f"game:{typed}{later}", 5)
    except AssertionError:
        kakeru.waits_for("result:2", 30, "the game did not go on")
    kakeru.closes_cleanly()


def test_draws_sharp_icons_at_scale_2_on_x11(kakeru, work):
    shown_on = kakeru.platform
    kakeru.env["QT_SCALE_FACTOR"] = str(SCALE)
    kakeru.start()
    icons = run(["xprop", "-id", kakeru.window, "_NET_WM_ICON"], 30, env=kakeru.env).output
    sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icons)
    print(f"the window icon comes as: {sizes}")
    assert (str(32 * SCALE), str(32 * SCALE)) in sizes, \
        f"the window icon has no picture of {32 * SCALE} x {32 * SCALE} ({sizes})"
    about = kakeru.about_box_opens()
    about_icon_turns_sharp(SCALE, lambda shot: shown_on.grab(kakeru, shot, about), work)
    kakeru.shoot("about-at-scale-2")
    kakeru.closes_cleanly()


@pytest.mark.parametrize("platform", ["wayland"], indirect=True)
def test_draws_a_sharp_icon_at_scale_2_on_wayland(kakeru, work):
    shown_on = kakeru.platform
    run(["swaymsg", f"output HEADLESS-1 scale {SCALE}"], 30, env=kakeru.env)
    kakeru.start()
    _, box = kakeru.about_box_opens()
    assert box.split()[1] == "329x73", f"the about box is {box.split()[1]} in logical pixels, not 329x73"
    about_icon_turns_sharp(SCALE, lambda shot: shown_on.grab(kakeru, shot, box), work)
    kakeru.shoot("about-at-scale-2", box)
    kakeru.closes_cleanly()
