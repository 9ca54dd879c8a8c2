#!/usr/bin/env bash
# Runs the quick benchmark programs once each, briefly, so that a benchmark
# that no longer runs shows up among the tests. The figures are not judged.
#   smoke_test.sh TOOLS_DIR PROGRAM_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testing/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../testing/headless_sway.sh"
tools=$1 bin=$2

scratch=$(mktemp -d)
xvfb_pid=
source "$(dirname "${BASH_SOURCE[0]}")/../testing/pipewire_session.sh"
sway_pid=
cleanup() {
  pipewire_end
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

xvfb_start "$scratch"
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

"$tools/kakeru_startup_bench" --program "$bin/KAKERU" --floor "$tools/kakeru_floor" --runs 1
"$tools/kakeru_sound_bench" --library-folder "$bin" --runs 1
"$tools/kakeru_key_bench" --library-folder "$bin" --presses 20 --via x11

pipewire_begin "$scratch/pipewire"
SDL_AUDIODRIVER=pulseaudio "$tools/kakeru_sound_latency_bench" --program "$bin/KAKERU" --floor "$tools/kakeru_sound_floor" \
  --wave "$(dirname "${BASH_SOURCE[0]}")/../chime/sounds/WAVE01.wav" --source "$sink_name.monitor" \
  --server-pids "${pipewire_server_pids[0]} ${pipewire_server_pids[2]}" \
  --games 1 --answer-ms 4000 --idle-ms 0
# sway, run as nobody under root, must be let through to its own folder.
chmod 711 "$scratch"
mkdir -m 700 "$scratch/sway"
headless_sway_start "$scratch/sway" "$scratch/sway.log"
QT_QPA_PLATFORM=wayland "$tools/kakeru_wayland_bench" --program "$bin/KAKERU" \
  --floor "$tools/kakeru_floor" --runs 1 --memory-runs 1
