#!/usr/bin/env bash
# The test command: installs what is missing, then hands over to its driver,
# scripts/test_command.py, which builds KAKERU three times (the CMake presets
# of CMakePresets.json, one after another), runs their tests side by side,
# builds and tests the Windows and web programs in the background, and sums
# up, one line per phase: tests (every test, and the benchmarks' quick
# check), tests under sanitizers (preset asan) and fuzzing (the game logic
# under libFuzzer for KAKERU_FUZZ_SECONDS, default 60; preset fuzz). Which
# tests run in which stage, and how many at once, is the test policy:
# cmake/test_policy.cmake. A phase that fails does not stop the others; the
# status is 1 if any failed. Ctrl-C (SIGINT) or SIGTERM ends every job it
# started, then the command (status 130). Everything is installed here,
# before any build starts: apt never runs beside a build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# The package lists and cache checks of Qt for Windows and for WebAssembly.
source "$KAKERU_ROOT/scripts/windows-deps.sh"
source "$KAKERU_ROOT/scripts/web-deps.sh"

TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool x11-xkb-utils clang libclang-rt-14-dev)
# The end-to-end tests' probe: real key events and window messages.
TEST_PACKAGES+=(libx11-dev libxtst-dev)
# The install and Debian package checks.
TEST_PACKAGES+=(dpkg-dev desktop-file-utils appstream file x11-utils lintian)
# Native Wayland: a headless compositor, its screenshots, Qt's Wayland plugin
# and the virtual keyboard client.
TEST_PACKAGES+=(sway grim jq qt6-wayland libwayland-dev libxkbcommon-dev)
# The sounds heard through a private PipeWire, as on a desktop: the servers,
# their session bus, and pactl and parec to set up the sink and record it;
# Debian's own PulseAudio server in its place, and ALSA's pulse plugin.
TEST_PACKAGES+=(pipewire wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
TEST_PACKAGES+=(pulseaudio libasound2-plugins)
# The benchmarks' quick check that they still run.
TEST_PACKAGES+=(libxdamage-dev)
# The Windows build of the rules and the loader, and wine to run its tests.
TEST_PACKAGES+=(g++-mingw-w64-x86-64 googletest wine64)
# The end-to-end check that a Wayland display that is not there is reported.
TEST_PACKAGES+=(qt6-wayland)
# The about box as a screen reader meets it: the accessibility bus and a D-Bus client.
TEST_PACKAGES+=(at-spi2-core dbus-daemon python3-dbus)
# A game by ear: the screen reader orca, speech-dispatcher with espeak-ng, pgrep
# (orca looks for other orcas with it) and the locale sources for ja_JP.UTF-8.
TEST_PACKAGES+=(orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng procps locales)
# The icons at scale 2: xprop reads the window icon, ImageMagick measures the picture.
TEST_PACKAGES+=(x11-utils imagemagick)
# The stacks of a KAKERU that does not end when asked, shown before it is killed.
TEST_PACKAGES+=(gdb)
# This command's driver (scripts/test_command.py) and the end-to-end harness,
# its fixtures and tables of cases (tests/yard/), and the web program in a
# real browser: Chromium driven by selenium from it.
TEST_PACKAGES+=(python3 python3-pytest chromium chromium-driver python3-selenium)
# The whole program for Windows: its packaging tools, besides its build's list.
WINDOWS_PROGRAM_PACKAGES=(nsis zip unzip imagemagick)

started_all=$EPOCHSECONDS
started=$SECONDS
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
echo "== packages: $((SECONDS - started)) s"

# A first build of Qt for Windows or WebAssembly costs minutes of several
# cores (Windows: 10 on 15 busy cores, 77 on two that two busy loops share),
# cached per machine after. On fewer than four cores with a cold cache that
# program is not built, to stay within CI's time (the driver says so, and
# counts it as no pass); else its packages and the deb-src entry through
# which its build fetches Qt's source come now.
not_built=()
prepare_program() { # PROGRAM CACHED CACHE PACKAGE...
  if [ "$(nproc)" -lt 4 ] && ! "$2"; then
    not_built+=(--not-built "$1" "only $(nproc) cores and no Qt for it in the cache ($3)")
    return 0
  fi
  ensure_packages "${@:4}"
  (mkdir -p "$WINDOWS_CACHE" && ensure_deb_src) ||
    echo "== Debian's source packages could not be added to apt: the ${1^} program's build will fail"
}
prepare_program windows windows_deps_cached "$WINDOWS_CACHE" "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_PROGRAM_PACKAGES[@]}"
prepare_program web web_qt_cached "$WEB_CACHE" "${WEB_BUILD_PACKAGES[@]}"

exec /usr/bin/python3 -B -u "$KAKERU_ROOT/scripts/test_command.py" --since "$started_all" "${not_built[@]}"
