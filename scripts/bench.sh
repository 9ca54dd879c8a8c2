#!/usr/bin/env bash
# Builds KAKERU and its benchmarks in Release (installing what is missing)
# and runs every benchmark, one line per figure:
#   name  median  unit  (min–max, runs)  [ratio × floor]  [target ...]
# Needs no display and no sound card: bench/run_benchmarks.py starts its own
# X server, its own Wayland compositor, and a private PipeWire for the sound
# heard through a real server.
#   --quick         fewer runs and games (about 6 minutes in place of 20)
#   --smoke BUILD   every benchmark once and briefly, with the programs of
#                   BUILD, a tree already built with -DKAKERU_BUILD_BENCH=ON,
#                   and nothing installed or built: the test
#                   benchmarks_still_run, so that a benchmark that no longer
#                   runs shows up among the tests. Its figures mean little.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

BENCH_PACKAGES=(xvfb xauth x11-xkb-utils libx11-dev libxdamage-dev libxtst-dev)
BENCH_PACKAGES+=(pipewire wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
# Native Wayland: a headless compositor and Qt's Wayland plugin.
BENCH_PACKAGES+=(sway qt6-wayland)
# The driver stands on the yard, whose wine prefix imports pytest; the
# Windows step unpacks the zip.
BENCH_PACKAGES+=(python3 python3-pytest unzip)

usage() {
  echo "usage: $0 [--quick | --smoke BUILD_DIR]" >&2
  exit 2
}

mode=()
build=
case "${1:-}" in
  '') [ $# -eq 0 ] || usage ;;
  --quick)
    [ $# -eq 1 ] || usage
    mode=(--quick) ;;
  --smoke)
    [ $# -eq 2 ] || usage
    mode=(--smoke)
    build=$(cd "$2" && pwd) ;;
  *) usage ;;
esac

if [ -z "$build" ]; then
  ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
  build="$KAKERU_ROOT/build-bench"
  configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DKAKERU_BUILD_TESTS=OFF \
    -DKAKERU_BUILD_BENCH=ON >/dev/null
fi
# Debian's Python, which has the yard's pytest, whatever comes first on the PATH.
exec /usr/bin/python3 -B "$KAKERU_ROOT/bench/run_benchmarks.py" "${mode[@]}" "$build"
