"""Runs every benchmark of a build made with -DKAKERU_BUILD_BENCH=ON, one line
per figure, in a session of its own: a private Xvfb, a private headless sway
for the Wayland figures, a private PipeWire with a null sink for the sound
heard through a server, and, where a Windows build and wine are here, a
private wine prefix for KAKERU.exe. scripts/bench.sh installs, builds and
calls it:

    run_benchmarks.py [--quick | --smoke] BUILD

It stands on the yard (tests/yard/): every program it starts is the yard's
Process, in a session and process group of its own, ended by that group with
a deadline when the run ends, fails or is stopped (Ctrl-C, SIGTERM)."""
import argparse
import contextlib
import dataclasses
import datetime
import glob
import os
import platform
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))

from yard.displays import headless_sway, xvfb  # noqa: E402
from yard.processes import Process, run  # noqa: E402
from yard.sound_servers import SINK, SoundSession  # noqa: E402
from yard.wine import Prefix, wine_program  # noqa: E402


@dataclasses.dataclass
class Runs:
    startup: int
    memory: int
    sound: int
    games: int
    presses: int
    server_games: int
    # The clock's load (every core by default), the answers given in each
    # game through a server, and the idle measured after it.
    load_cores: int = len(os.sched_getaffinity(0))
    answer_ms: int = 24000
    idle_ms: int = 10000
    # A hang bound for each benchmark, however long its runs.
    seconds: int = 3600


MODES = {
    "full": Runs(startup=20, memory=5, sound=20, games=10, presses=1000, server_games=3),
    "quick": Runs(startup=10, memory=2, sound=5, games=2, presses=200, server_games=1),
    # Every benchmark once and briefly; no load beside the clock, for the
    # tests beside this one are load enough.
    "smoke": Runs(startup=1, memory=1, sound=1, games=1, presses=20, server_games=1, load_cores=0,
                  answer_ms=4000, idle_ms=0, seconds=300),
}

# What a desktop this is run from would send each program to: its display,
# its compositor, its session bus and its sound server. Each benchmark is
# sent where this run says instead.
DESKTOP = ("WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM", "PULSE_SERVER", "PIPEWIRE_REMOTE",
           "PULSE_RUNTIME_PATH", "XAUTHORITY")


class Stopped(KeyboardInterrupt):
    pass


def stops(signum, frame):
    # A second signal would cut short the end of what the first one ends.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    raise Stopped(signal.Signals(signum).name)


def benchmark(tool, *args, env, runs, prefix="", leaves=False):
    """Runs one benchmark to its end, passing its lines on as they come, each
    after prefix. A benchmark that fails, or has not ended within
    runs.seconds, ends the run."""
    program = Process(os.path.basename(tool), [tool, *args], env=env, stdout=subprocess.PIPE,
                      leaves=leaves)
    try:
        passes_on(program, prefix.encode(), runs.seconds)
        status = program.ends_within(30)
    finally:
        program.end()
    if status != 0:
        raise AssertionError(f"{program.name} failed (status {status}): {' '.join(program.argv)}")


def passes_on(program, prefix, seconds):
    """Copies program's output to ours a line at a time until it has ended
    and all it wrote is read (a program it left may hold the pipe open)."""
    deadline = time.monotonic() + seconds
    pipe = program.stdout.fileno()
    pending, last_look = b"", False
    while True:
        readable = select.select([pipe], [], [], 0.05)[0]
        chunk = os.read(pipe, 65536) if readable else b""
        *lines, pending = (pending + chunk).split(b"\n")
        for line in lines:
            sys.stdout.buffer.write(prefix + line + b"\n")
        sys.stdout.flush()
        if readable and not chunk:
            break  # the end of its output
        if not readable:
            if last_look:
                break
            # Once it has ended, one more look takes what it wrote last.
            last_look = not program.runs()
        if time.monotonic() > deadline:
            raise AssertionError(f"{program.name} did not end within {seconds} s")
    if pending:
        sys.stdout.buffer.write(prefix + pending + b"\n")
    program.stdout.close()


def say(line):
    print(line, flush=True)


def versions():
    def package(name):
        return run(["dpkg-query", "-W", "-f=${Version}", name], 30).output
    model = re.search(r"^model name\s*:\s*(.*)$", open("/proc/cpuinfo").read(), re.M)
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return (f"KAKERU benchmarks, {now}: {len(os.sched_getaffinity(0))} cores,"
            f" {model.group(1) if model else 'unknown CPU'}, Linux {platform.release()},"
            f" Qt {package('qt6-base-dev').split('-')[0].split('+')[0]},"
            f" SDL {package('libsdl2-dev').split('+')[0]}")


def on_x11(programs, tools, env, runs):
    kakeru, floor = os.path.join(programs, "KAKERU"), os.path.join(tools, "kakeru_floor")
    benchmark(f"{tools}/kakeru_startup_bench", "--program", kakeru, "--floor", floor,
              "--runs", runs.startup, env=env, runs=runs)
    benchmark(f"{tools}/kakeru_memory_bench", "--program", kakeru, "--floor", floor,
              "--runs", runs.memory, "--games", runs.games, env=env, runs=runs)
    benchmark(f"{tools}/kakeru_sound_bench", "--library-folder", programs, "--runs", runs.sound,
              "--open-spy", f"{tools}/libkakeru_sdl_open_spy.so", env=env, runs=runs)
    for via in ("posted", "x11"):
        benchmark(f"{tools}/kakeru_key_bench", "--library-folder", programs, "--presses", runs.presses,
                  "--via", via, env=env, runs=runs)
    benchmark(f"{tools}/kakeru_clock_bench", "--library-folder", programs, "--load", f"{tools}/kakeru_busy_load",
              "--load-cores", runs.load_cores, env=env, runs=runs)


def on_wayland(programs, tools, env, runs, scratch):
    """The same program natively on Wayland, on a headless sway of its own;
    only this benchmark is sent there."""
    with headless_sway(os.path.join(scratch, "sway")) as sway:
        benchmark(f"{tools}/kakeru_wayland_bench", "--program", f"{programs}/KAKERU",
                  "--floor", f"{tools}/kakeru_floor", "--runs", runs.startup, "--memory-runs", runs.memory,
                  env=dict(env, WAYLAND_DISPLAY=sway.socket, SWAYSOCK=sway.ipc, QT_QPA_PLATFORM="wayland"),
                  runs=runs)


def through_a_server(programs, tools, env, runs, scratch):
    """Through a real sound server, as on a desktop: key to sound with the
    device still open (answers 1.2 s apart) and after it was closed (2.5 s
    apart), on the default path (no SDL_AUDIODRIVER: KAKERU takes SDL's
    PipeWire driver) and with each of SDL's two drivers for it, and the idle
    after the last sound."""
    runtime = os.path.join(scratch, "pipewire")
    os.mkdir(runtime, 0o700)
    session = SoundSession(dict(env, XDG_RUNTIME_DIR=runtime))
    try:
        session.start()
        servers = f"{session.servers['pipewire'].pid} {session.servers['pipewire-pulse'].pid}"
        for driver in ("default", "pulseaudio", "pipewire"):
            chosen = dict(session.env, SDL_AUDIODRIVER=driver)
            if driver == "default":
                del chosen["SDL_AUDIODRIVER"]
            for pace in (1200, 2500):
                benchmark(f"{tools}/kakeru_sound_latency_bench", "--program", f"{programs}/KAKERU",
                          "--floor", f"{tools}/kakeru_sound_floor",
                          "--wave", f"{ROOT}/chime/sounds/WAVE01.wav", "--source", f"{SINK}.monitor",
                          "--server-pids", servers, "--games", runs.server_games if pace == 1200 else 1,
                          "--pace-ms", pace, "--answer-ms", runs.answer_ms, "--idle-ms", runs.idle_ms,
                          env=chosen, runs=runs, prefix=f"{driver}: ")
    finally:
        session.end()


FLOOR_PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(kakeru_windows_floor CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(kakeru_floor WIN32 {root}/bench/floor_window.cpp)
target_include_directories(kakeru_floor PRIVATE {root}/forms)
target_link_libraries(kakeru_floor PRIVATE Qt6::Widgets)
"""


def windows_qt(build):
    """The Windows Qt that build was made with, from its cache."""
    with contextlib.suppress(OSError), open(os.path.join(build, "program", "CMakeCache.txt")) as cache:
        found = re.search(r"^Qt6_DIR:PATH=(.*)/lib/cmake/Qt6$", cache.read(), re.M)
        return found.group(1) if found else None
    return None


def under_wine(tools, display, runs, scratch, smoke):
    """KAKERU.exe from the Windows zip under wine, beside its floor built the
    same way: bench/floor_window.cpp cross-built with the same Qt, stripped,
    and put beside the zip's DLLs. Start-up to the first paint and memory
    after start, each start through wine in a prefix of this run's own. Only
    where scripts/windows-build.sh has made a build (KAKERU_WINDOWS_BUILD, or
    build-windows) and wine64 is here."""
    build = os.environ.get("KAKERU_WINDOWS_BUILD") or os.path.join(ROOT, "build-windows")
    zips = sorted(glob.glob(os.path.join(build, "KAKERU-*-windows-x64.zip")))
    qt, wine = windows_qt(build), wine_program()
    if smoke or not zips or not qt or not os.access(f"{qt}/bin/qt-cmake", os.X_OK) or not wine:
        say(f"windows: not measured (no Windows build in {build}, or no wine64, or a smoke run)")
        return
    floor = os.path.join(scratch, "windows-floor")
    os.mkdir(floor)
    with open(os.path.join(floor, "CMakeLists.txt"), "w") as project:
        project.write(FLOOR_PROJECT.format(root=ROOT))
    run([f"{qt}/bin/qt-cmake", "-S", floor, "-B", f"{floor}/build", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         f"-DQT_CHAINLOAD_TOOLCHAIN_FILE={ROOT}/cmake/mingw-w64-x86_64-shared-runtime.cmake"], 600)
    run(["cmake", "--build", f"{floor}/build"], 900)
    run(["unzip", "-q", zips[0]], 300, cwd=scratch)
    program_folder = os.path.join(scratch, os.path.basename(zips[0])[:-len(".zip")])
    run(["x86_64-w64-mingw32-strip", "--strip-unneeded", "-o", f"{program_folder}/kakeru_floor.exe",
         f"{floor}/build/kakeru_floor.exe"], 60)
    os.mkdir(os.path.join(scratch, "windows"))
    prefix = Prefix(wine, os.path.join(scratch, "windows"), display)
    try:
        with contextlib.redirect_stdout(sys.stderr):
            prefix.start()
        for exe in ("KAKERU", "kakeru_floor"):
            with open(os.path.join(scratch, f"wine-{exe}"), "w") as starter:
                starter.write(f'#!/bin/sh\nexec "{wine}" "{program_folder}/{exe}.exe"\n')
            os.chmod(starter.name, 0o755)
        say(f"windows: KAKERU.exe and its floor under wine {prefix.runs('--version').output.strip()}")
        started = [f"{scratch}/wine-KAKERU", "--floor", f"{scratch}/wine-kakeru_floor"]
        # What a wine program starts (wine's desktop, its services) stays
        # with the prefix's server, which ends it with the prefix.
        benchmark(f"{tools}/kakeru_startup_bench", "--program", *started, "--runs", runs.startup,
                  env=prefix.env, runs=runs, prefix="windows: ", leaves=True)
        benchmark(f"{tools}/kakeru_memory_bench", "--program", *started, "--runs", runs.memory,
                  "--games", 0, env=prefix.env, runs=runs, prefix="windows: ", leaves=True)
    finally:
        prefix.end()


def main():
    parser = argparse.ArgumentParser(description="Runs every benchmark of BUILD.")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--quick", action="store_const", dest="mode", const="quick", default="full")
    mode.add_argument("--smoke", action="store_const", dest="mode", const="smoke")
    parser.add_argument("build")
    options = parser.parse_args()
    runs = MODES[options.mode]
    programs, tools = os.path.join(options.build, "bin"), os.path.join(options.build, "bench")

    # Ctrl-C and SIGTERM end what was started, whatever this inherited.
    signal.signal(signal.SIGINT, stops)
    signal.signal(signal.SIGTERM, stops)
    # Each program opens where it is sent: on this run's X server unless a
    # benchmark names its compositor, never on the desktop this runs from.
    # The game's sounds go to SDL's dummy device: there may be no sound
    # card, and the sound benchmark measures the same driver.
    for name in DESKTOP:
        os.environ.pop(name, None)
    os.environ.update(DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", SDL_AUDIODRIVER="dummy")
    scratch = tempfile.mkdtemp(prefix="kakeru-bench-")
    # sway runs as nobody under root, and must be let through to its folder.
    os.chmod(scratch, 0o711)
    try:
        with contextlib.ExitStack() as stack:
            # What a start says of itself is not a figure.
            with contextlib.redirect_stdout(sys.stderr):
                display = stack.enter_context(xvfb(scratch, "1024x768x24"))
            os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"))
            os.mkdir(os.environ["XDG_RUNTIME_DIR"], 0o700)
            env = dict(os.environ)
            say(versions())
            on_x11(programs, tools, env, runs)
            on_wayland(programs, tools, env, runs, scratch)
            through_a_server(programs, tools, env, runs, scratch)
            under_wine(tools, display, runs, scratch, options.mode == "smoke")
    except (AssertionError, OSError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    except Stopped as signum:
        print(f"stopped by {signum}; what it started has ended", file=sys.stderr)
        return 130
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
