"""KAKERU looks the same natively on Wayland as on X11: one game is played
on each at the same time, on a private Xvfb and a private headless sway, and
the title, the game (at the same time left) and the result must match to
the pixel over the whole window, menu bar included. Fonts, sizes, colours
and places are all in that picture. KAKERU draws in software on both: it
must load neither Qt's EGL integration nor any GL driver, and print
nothing."""
import concurrent.futures
import os
import re
import time

from .processes import run

ANSWERED = 3
GAME_SECONDS_WATCHED = 3
# The GL stack in KAKERU's memory: Qt's EGL integration, a vendor's EGL
# (Mesa, NVIDIA), a DRI driver, LLVM (Mesa's software one).
GL_STACK = re.compile(r"wayland-graphics-integration-client|/libEGL_|/dri/|/libLLVM")


def gl_stack_mapped(kakeru):
    with open(f"/proc/{kakeru.process.pid}/maps") as maps:
        return sorted({line.split()[-1] for line in maps if GL_STACK.search(line)})


def screens_of_a_game(kakeru, folder):
    """Plays one game and keeps its screens in folder: title.png; game-T.png,
    the game after three right answers, once for each count T of ticks seen
    within a few seconds (the time left is on screen); result.png. Each is
    the whole window, taken once the probe has seen the screen it expects,
    so that a picture is never one frame early."""
    name = kakeru.platform.name
    os.makedirs(folder)
    kakeru.start()
    kakeru.waits_for("title", 30, f"the title screen did not show on {name}")
    mapped = gl_stack_mapped(kakeru)
    assert not mapped, f"KAKERU loaded a GL stack on {name}: {mapped}"
    kakeru.grab(os.path.join(folder, "title.png"))
    digits = kakeru.probe.answer_keys(ANSWERED)
    kakeru.presses("space", digits)
    deadline = time.monotonic() + GAME_SECONDS_WATCHED
    shot = os.path.join(folder, "shot.png")
    while time.monotonic() < deadline:
        seen = kakeru.waits_for(f"game:{digits}", 2, f"the game screen did not show the answers on {name}")
        if os.path.exists(os.path.join(folder, f"game-{seen.removeprefix('ticks ')}.png")):
            continue
        # A tick may come between the look and the grab on a busy machine,
        # so the picture is named by the time left that it shows itself.
        kakeru.grab(shot)
        seen = kakeru.probe.matches(shot, f"game:{digits}")
        if seen:
            kept = os.path.join(folder, f"game-{seen.removeprefix('ticks ')}.png")
            if not os.path.exists(kept):
                os.rename(shot, kept)
    kakeru.waits_for(f"result:{ANSWERED}", 60, f"no result screen with {ANSWERED} correct answers on {name}")
    kakeru.grab(os.path.join(folder, "result.png"))
    kakeru.closes_cleanly()
    assert not kakeru.output(), f"KAKERU printed something on {name}: {kakeru.output()}"


def test_looks_as_on_x11(sessions, work):
    on_x11, on_wayland = sessions("x11", "x11"), sessions("wayland", "wayland")
    folders = {platform: os.path.join(work, f"{platform}-screens") for platform in ("x11", "wayland")}
    with concurrent.futures.ThreadPoolExecutor(2) as players:
        games = [players.submit(screens_of_a_game, kakeru, folders[kakeru.platform.name])
                 for kakeru in (on_x11, on_wayland)]
        for game in games:
            game.result()

    def same(screen):
        compared = run([on_x11.probe.path, "same", *(os.path.join(folders[p], f"{screen}.png") for p in folders)],
                       60, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), check=False)
        assert compared, f"the {screen} screen differs between X11 and Wayland: {compared.output}"
        print(f"the {screen} screen is the same on X11 and Wayland")

    same("title")
    game_screens = sorted(name[:-4] for name in os.listdir(folders["wayland"])
                          if name.startswith("game-") and os.path.exists(os.path.join(folders["x11"], name)))
    assert game_screens, "no game screen was seen at the same time left on both"
    for screen in game_screens:
        same(screen)
    same("result")
