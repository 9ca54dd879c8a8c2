"""The display servers a test starts: a private Xvfb, and a private headless
sway with a keyboard plugged in. Each is a context manager: it starts on
entry and is ended, with what it started, on exit."""
import contextlib
import os
import pwd
import shutil
import time

from .processes import Process
from .waiting import wait_until

# A deadline that only a hung server misses, however busy the machine: with
# dozens of tests starting side by side, a start has been seen to take over
# 30 s.
SERVER_START_SECONDS = 90
SWAY_START_SECONDS = 60


@contextlib.contextmanager
def xvfb(folder, screen="800x600x24"):
    """A private Xvfb; gives its DISPLAY (":N")."""
    display_file = os.path.join(folder, "display")
    # -noreset: Xvfb would otherwise reset its keyboard layout whenever its
    # last client leaves, as between two starts of the program.
    # -displayfd: the server picks a free display, so that runs may go side
    # by side.
    started = time.monotonic()
    with open(display_file, "w") as told:
        server = Process("Xvfb", ["Xvfb", "-displayfd", told.fileno(), "-noreset", "-nolisten", "tcp",
                                  "-screen", "0", screen],
                         log=os.path.join(folder, "xvfb.log"), pass_fds=(told.fileno(),))
    try:
        try:
            wait_until(SERVER_START_SECONDS, "start of Xvfb",
                       lambda: os.path.getsize(display_file) > 0, while_runs=server)
        except AssertionError as failure:
            raise AssertionError(f"{failure}: {server.output()}") from None
        took = time.monotonic() - started
        if took >= 10:
            print(f"Xvfb took {took:.0f} s to start")
        with open(display_file) as number:
            yield ":" + number.readline().strip()
    finally:
        server.end()


# The tests' and benchmarks' own configuration.
SWAY_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing",
                           "headless_sway.config")


class Sway:
    def __init__(self, socket, ipc):
        self.socket = socket
        self.ipc = ipc


@contextlib.contextmanager
def headless_sway(folder):
    """A private headless sway with `folder` (empty, its own) as its runtime
    folder; gives its sockets. sway refuses to run as root, so under root it
    runs as nobody: `folder` becomes nobody's, and every folder above it must
    let nobody through."""
    os.makedirs(folder, mode=0o700, exist_ok=True)
    shutil.copy(SWAY_CONFIG, os.path.join(folder, "config"))
    as_user = []
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for name in [folder] + [os.path.join(folder, entry) for entry in os.listdir(folder)]:
            os.chown(name, nobody.pw_uid, nobody.pw_gid)
        as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    # headless: no screen; pixman: draws without EGL; no libinput devices:
    # the only keyboard is one that a client plugs in.
    env = {"PATH": os.environ["PATH"], "HOME": folder, "XDG_RUNTIME_DIR": folder,
           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    server = Process("sway", as_user + ["sway", "-c", os.path.join(folder, "config")],
                     log=os.path.join(os.path.dirname(folder), "sway.log"), env=env)

    def sockets():
        names = os.listdir(folder)
        socket = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
        if socket and ipc:
            return Sway(os.path.join(folder, socket[0]), os.path.join(folder, ipc[0]))
        return None

    try:
        try:
            found = wait_until(SWAY_START_SECONDS, "sockets of sway", sockets, while_runs=server)
        except AssertionError as failure:
            raise AssertionError(f"{failure}: {server.output()[-2000:]}") from None
        yield found
    finally:
        server.end()
