"""Pictures measured with ImageMagick: whether an icon on a screen that
scales by 2 is drawn from a picture of twice its size, rather than the
32 x 32 picture scaled up, doubled into blocks or smoothed into a blur."""
import os
import re
import subprocess

from .processes import run
from .waiting import wait_until

# The icon's own three colours, and the one that must be among them.
OWN_COLOURS = ("#FFFFFF", "#FF0000", "#800000")
RED = "#FF0000"


def icon_is_sharp(shot, x, y, size):
    """Whether the size x size device pixels at x,y of shot are nearly all
    the icon's own colours, with red among them, and not all in blocks of
    2 x 2; says what it found."""
    folder = os.path.dirname(shot)
    region, blocks = os.path.join(folder, "icon-region.png"), os.path.join(folder, "icon-blocks.png")
    if not run(["convert", shot, "-crop", f"{size}x{size}+{x}+{y}", "+repage", region], 30, check=False):
        return False
    histogram = run(["convert", region, "-format", "%c", "histogram:info:-"], 30).output
    own = red = 0
    # Lines of "COUNT: (...) #RRGGBB ...".
    for line in histogram.splitlines():
        count = int(line.split(":")[0])
        own += count if any(colour in line for colour in OWN_COLOURS) else 0
        red += count if RED in line else 0
    # The region redrawn from every other pixel, each doubled: what the
    # 32 x 32 picture doubled would show. A sharp picture differs from it.
    run(["convert", region, "-sample", "50%", "-sample", "200%", blocks], 30)
    compared = run(["compare", "-metric", "AE", region, blocks, "null:"], 30, check=False,
                   stderr=subprocess.STDOUT).output
    finer = int(float(re.match(r"\s*([0-9.e+]+)", compared).group(1)))
    print(f"icon at {x},{y}: {own} of {size * size} pixels in its own colours, {red} red, "
          f"{finer} finer than 2 x 2 blocks")
    return red > 0 and own * 100 >= size * size * 95 and finer > 0


def about_icon_turns_sharp(scale, grab, folder):
    """Waits until grab(FILE) saves an about box (on a screen scaled by
    scale) whose icon is sharp. Picture1 sits at 8,16 of the about box and
    the icon is 32 x 32, in logical pixels."""
    shot = os.path.join(folder, "about.png")

    def sharp():
        grab(shot)
        return icon_is_sharp(shot, 8 * scale, 16 * scale, 32 * scale)

    try:
        wait_until(10, "sharp icon", sharp, every=0.2)
    except AssertionError:
        raise AssertionError("the about box's icon is not drawn from a picture of twice its size") from None
