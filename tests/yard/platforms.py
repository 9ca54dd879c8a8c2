"""How a test reaches KAKERU's window on each platform: finding it, looking
at it, typing into it and closing it as its close box does. Each platform
gives the environment that sends KAKERU there."""
import json
import os
import re
import subprocess

from .processes import Process, run, without_leak_check
from .waiting import wait_until

# X keycodes of the keypad's digits 0-9 (the same on every layout).
X11_KEYPAD = (90, 87, 88, 89, 83, 84, 85, 79, 80, 81)


class X11:
    name = "x11"

    def __init__(self, display):
        self.display = display
        self.env = {"DISPLAY": display, "QT_QPA_PLATFORM": "xcb"}

    def into(self, env):
        """env (a copy of the test's own), sent to this display."""
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.env)

    def windows_of(self, kakeru):
        """KAKERU's visible windows with its title, as X window ids."""
        found = run(["xdotool", "search", "--onlyvisible", "--all", "--pid", kakeru.process.pid,
                     "--name", f"^{kakeru.caption}$"], 30, env=kakeru.env, check=False)
        return found.output.split()

    def window_appears(self, kakeru):
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--all", "--pid",
                     kakeru.process.pid, "--name", f"^{kakeru.caption}$"], 60, env=kakeru.env,
                    check=False)
        assert found and found.output.split(), "no visible KAKERU window"
        kakeru.window = found.output.split()[0]
        # There is no window manager to give it the focus.
        run(["xdotool", "windowfocus", "--sync", kakeru.window], 30, env=kakeru.env)

    def other_window(self, kakeru):
        """A second window of KAKERU's with its title, such as the about box."""
        others = [window for window in self.windows_of(kakeru) if window != kakeru.window]
        return others[0] if others else None

    def screen_shows(self, kakeru, screen):
        found = kakeru.probe("shows", kakeru.window, screen, check=False)
        return (found.output.strip() or True) if found else None

    def grab(self, kakeru, picture, window=None):
        kakeru.probe("grab", window or kakeru.window, picture)

    def close(self, kakeru):
        kakeru.probe("close", kakeru.window)

    def presses(self, kakeru, words):
        """Keys by name, one word a key or a chord: "5", "56" (two keys),
        "space", "shift+5", "KP_5", "Num_Lock", "alt+h", "Return". A keypad
        digit goes by its keycode, so that NumLock, not xdotool, decides
        what it types."""
        keys = []
        for word in words:
            if re.fullmatch(r"KP_[0-9]", word):
                keys.append(str(X11_KEYPAD[int(word[3])]))
            elif re.fullmatch(r"[0-9]+", word):
                keys.extend(word)
            else:
                keys.append(word)
        run(["xdotool", "key", "--delay", "15", *keys], 60, env=kakeru.env)


class Wayland:
    """Natively under a private headless sway, keys typed by wl_keys, a
    virtual keyboard with the standard pc105 keymap that stays plugged in
    for the whole session (the first keys of a keyboard would otherwise
    reach no window)."""
    name = "wayland"

    def __init__(self, sway, wl_keys, runtime):
        self.sway = sway
        self.wl_keys = wl_keys
        self.env = {"WAYLAND_DISPLAY": sway.socket, "SWAYSOCK": sway.ipc,
                    "QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": runtime}
        env = dict(os.environ)
        self.into(env)
        self.keyboard = Process("wl_keys", [wl_keys, "--stay"], env=env,
                                stdout=subprocess.PIPE)
        ready = self.keyboard.stdout.readline().decode().strip()
        if ready != "ready":
            self.keyboard.end()
            raise AssertionError(f"no keyboard could be plugged into sway: {ready!r}")

    def into(self, env):
        env.pop("DISPLAY", None)
        env.update(self.env)
        # Mesa's software driver, which Qt's Wayland plugin loads for EGL,
        # leaves 128 bytes behind and is unloaded before LeakSanitizer looks,
        # so that leak cannot be told by its library. KAKERU's own code is
        # leak-checked on X11; here AddressSanitizer still checks every
        # access it makes.
        if os.environ.get("KAKERU_SANITIZED") == "1":
            without_leak_check(env)

    def end(self):
        self.keyboard.end()

    def tree(self, env):
        shown = run(["swaymsg", "-t", "get_tree"], 30, env=env, check=False)
        return json.loads(shown.output) if shown else {}

    def windows_of(self, kakeru):
        """KAKERU's visible native windows with its title: (sway id, "x,y wxh")."""
        found = []

        def walk(node):
            if isinstance(node, dict):
                if (node.get("pid") == kakeru.process.pid and node.get("name") == kakeru.caption
                        and node.get("visible") and node.get("shell") == "xdg_shell"):
                    rect = node["rect"]
                    found.append((node["id"], f"{rect['x']},{rect['y']} {rect['width']}x{rect['height']}"))
                for value in node.values():
                    walk(value)
            elif isinstance(node, list):
                for value in node:
                    walk(value)

        walk(self.tree(kakeru.env))
        return found

    def other_window(self, kakeru):
        """A second window of KAKERU's with its title, such as the about box:
        (sway id, box)."""
        others = [window for window in self.windows_of(kakeru) if window[0] != kakeru.window]
        return others[0] if others else None

    def window_appears(self, kakeru):
        found = wait_until(60, "visible KAKERU window", lambda: self.windows_of(kakeru),
                           while_runs=kakeru.process)
        kakeru.window, kakeru.window_box = found[0]

    def grab(self, kakeru, picture, box=None):
        run(["grim", "-g", box or kakeru.window_box, picture], 30, env=kakeru.env)

    def screen_shows(self, kakeru, screen):
        shot = os.path.join(kakeru.work, "shot.png")
        self.grab(kakeru, shot)
        return kakeru.probe.matches(shot, screen)

    def close(self, kakeru, window=None):
        # The close box of a Wayland window is the compositor's: it asks the
        # window to close.
        run(["swaymsg", f"[con_id={window or kakeru.window}] kill"], 30, env=kakeru.env)

    def presses(self, kakeru, words):
        run([self.wl_keys, *words], 60, env=kakeru.env)
