#!/usr/bin/env bash
# Builds KAKERU and its benchmarks in Release (installing what is missing)
# and runs every benchmark, one line per figure:
#   name  median  unit  (min–max, runs)  [ratio × floor]  [target ...]
# Needs no display and no sound card: it starts its own X server, its own
# Wayland compositor, and a private PipeWire for the sound heard through a
# real server.
#   --quick         fewer runs and games (about 6 minutes in place of 20)
#   --smoke BUILD   every benchmark once and briefly, with the programs of
#                   BUILD, a tree already built with -DKAKERU_BUILD_BENCH=ON,
#                   and nothing installed or built: the test
#                   benchmarks_still_run, so that a benchmark that no longer
#                   runs shows up among the tests. Its figures mean little.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$KAKERU_ROOT/testing/xvfb.sh"
source "$KAKERU_ROOT/testing/headless_sway.sh"

BENCH_PACKAGES=(xvfb xauth x11-xkb-utils libx11-dev libxdamage-dev libxtst-dev)
BENCH_PACKAGES+=(pipewire wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
# Native Wayland: a headless compositor and Qt's Wayland plugin.
BENCH_PACKAGES+=(sway qt6-wayland)

usage() {
  echo "usage: $0 [--quick | --smoke BUILD_DIR]" >&2
  exit 2
}

startup_runs=20 memory_runs=5 sound_runs=20 games=10 presses=1000 server_games=3
# The clock's load: every core. The answers given in each game of the
# sound through a server, and the idle measured after it (bench defaults).
load_cores=$(nproc) answer_ms=24000 idle_ms=10000
build=
case "${1:-}" in
  '') ;;
  --quick)
    [ $# -eq 1 ] || usage
    startup_runs=10 memory_runs=2 sound_runs=5 games=2 presses=200 server_games=1 ;;
  --smoke)
    [ $# -eq 2 ] || usage
    build=$(cd "$2" && pwd)
    # No load beside the clock: the tests beside this one are load enough.
    startup_runs=1 memory_runs=1 sound_runs=1 games=1 presses=20 server_games=1
    load_cores=0 answer_ms=4000 idle_ms=0 ;;
  *) usage ;;
esac

if [ -z "$build" ]; then
  ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
  build="$KAKERU_ROOT/build-bench"
  configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DKAKERU_BUILD_TESTS=OFF \
    -DKAKERU_BUILD_BENCH=ON >/dev/null
fi
bin="$build/bin" tools="$build/bench"

scratch=$(mktemp -d)
xvfb_pid=
sway_pid=
source "$KAKERU_ROOT/testing/pipewire_session.sh"
cleanup() {
  pipewire_end
  local group
  for group in $sway_pid $xvfb_pid; do signals_group TERM "$group" || true; done
  # wine's server of this run's own prefix, which ends only that prefix's programs.
  [ -z "${WINEPREFIX:-}" ] || "$wineserver" -k 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
at_exit cleanup

xvfb_start "$scratch"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Each program opens where it is sent: on this X server unless a command
# names the compositor below, never on the desktop this runs from.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SWAYSOCK
# The game's sounds go to SDL's dummy device: there may be no sound card,
# and the sound benchmark measures the same driver.
export SDL_AUDIODRIVER=dummy

echo "KAKERU benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), Linux $(uname -r)," \
  "Qt $(dpkg-query -W -f='${Version}' qt6-base-dev | cut -d- -f1 | cut -d+ -f1)," \
  "SDL $(dpkg-query -W -f='${Version}' libsdl2-dev | cut -d+ -f1)"

"$tools/kakeru_startup_bench" --program "$bin/KAKERU" --floor "$tools/kakeru_floor" --runs "$startup_runs"
"$tools/kakeru_memory_bench" --program "$bin/KAKERU" --floor "$tools/kakeru_floor" \
  --runs "$memory_runs" --games "$games"
"$tools/kakeru_sound_bench" --library-folder "$bin" --runs "$sound_runs" \
  --open-spy "$tools/libkakeru_sdl_open_spy.so"
for via in posted x11; do
  "$tools/kakeru_key_bench" --library-folder "$bin" --presses "$presses" --via "$via"
done
"$tools/kakeru_clock_bench" --library-folder "$bin" --load "$tools/kakeru_busy_load" --load-cores "$load_cores"

# The same program natively on Wayland, on a headless sway of its own (run
# as nobody under root, so it must be let through to its folder).
chmod 711 "$scratch"
mkdir -m 700 "$scratch/sway"
# Only the Wayland benchmark is sent there: headless_sway_start exports the
# compositor's address, and a Qt program that finds it opens on Wayland.
headless_sway_start "$scratch/sway" "$scratch/sway.log"
on_sway=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" QT_QPA_PLATFORM=wayland)
unset WAYLAND_DISPLAY SWAYSOCK
env "${on_sway[@]}" "$tools/kakeru_wayland_bench" --program "$bin/KAKERU" \
  --floor "$tools/kakeru_floor" --runs "$startup_runs" --memory-runs "$memory_runs"

# Through a real sound server, as on a desktop: key to sound with the device
# still open (answers 1.2 s apart) and after it was closed (2.5 s apart),
# on the default path (no SDL_AUDIODRIVER: KAKERU takes SDL's PipeWire
# driver) and with each of SDL's two drivers for it, and the idle after the
# last sound.
pipewire_begin "$scratch/pipewire"
for driver in default pulseaudio pipewire; do
  chosen=(SDL_AUDIODRIVER=$driver)
  [ $driver = default ] && chosen=(-u SDL_AUDIODRIVER)
  for pace in 1200 2500; do
    games=$server_games
    [ $pace -eq 2500 ] && games=1
    env "${chosen[@]}" "$tools/kakeru_sound_latency_bench" --program "$bin/KAKERU" \
      --floor "$tools/kakeru_sound_floor" --wave "$KAKERU_ROOT/chime/sounds/WAVE01.wav" \
      --source "$sink_name.monitor" --server-pids "${pipewire_server_pids[0]} ${pipewire_server_pids[2]}" \
      --games "$games" --pace-ms $pace --answer-ms "$answer_ms" --idle-ms "$idle_ms" | sed "s/^/$driver: /"
  done
done

# KAKERU.exe from the Windows zip under wine, beside its floor built the same
# way: bench/floor_window.cpp cross-built with the same Qt, stripped, and put
# beside the zip's DLLs. Start-up to the first paint and memory after start,
# each start through wine in a prefix of this run's own. Only where
# scripts/windows-build.sh has made a build (KAKERU_WINDOWS_BUILD, or
# build-windows) and wine64 is here.
windows_build=${KAKERU_WINDOWS_BUILD:-$KAKERU_ROOT/build-windows}
windows_zip=$(ls "$windows_build"/KAKERU-*-windows-x64.zip 2>/dev/null | head -n 1 || true)
windows_qt=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$windows_build/program/CMakeCache.txt" 2>/dev/null || true)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(dirname "$wine")/wineserver
if [ "${1:-}" = --smoke ] || [ -z "$windows_zip" ] || [ ! -x "$windows_qt/bin/qt-cmake" ] || [ ! -x "$wine" ]; then
  echo "windows: not measured (no Windows build in $windows_build, or no wine64, or a smoke run)"
  exit 0
fi
floor_tree=$scratch/windows-floor
mkdir -p "$floor_tree"
cat >"$floor_tree/CMakeLists.txt" <<FLOOR
cmake_minimum_required(VERSION 3.25)
project(kakeru_windows_floor CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(kakeru_floor WIN32 $KAKERU_ROOT/bench/floor_window.cpp)
target_include_directories(kakeru_floor PRIVATE $KAKERU_ROOT/forms)
target_link_libraries(kakeru_floor PRIVATE Qt6::Widgets)
FLOOR
"$windows_qt/bin/qt-cmake" -S "$floor_tree" -B "$floor_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$KAKERU_ROOT/cmake/mingw-w64-x86_64-shared-runtime.cmake" >/dev/null
cmake --build "$floor_tree/build" >/dev/null
(cd "$scratch" && unzip -q "$windows_zip")
windows_dir=$scratch/$(basename "$windows_zip" .zip)
x86_64-w64-mingw32-strip --strip-unneeded -o "$windows_dir/kakeru_floor.exe" "$floor_tree/build/kakeru_floor.exe"
export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir "$WINEPREFIX"
"$wineserver" --persistent
"$wine" wineboot --init >/dev/null 2>&1
for exe in KAKERU kakeru_floor; do
  printf '#!/bin/sh\nexec "%s" "%s"\n' "$wine" "$windows_dir/$exe.exe" >"$scratch/wine-$exe"
  chmod +x "$scratch/wine-$exe"
done
echo "windows: KAKERU.exe and its floor under wine $("$wine" --version)"
"$tools/kakeru_startup_bench" --program "$scratch/wine-KAKERU" --floor "$scratch/wine-kakeru_floor" \
  --runs "$startup_runs" | sed 's/^/windows: /'
"$tools/kakeru_memory_bench" --program "$scratch/wine-KAKERU" --floor "$scratch/wine-kakeru_floor" \
  --runs "$memory_runs" --games 0 | sed 's/^/windows: /'
