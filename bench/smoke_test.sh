#!/usr/bin/env bash
# Runs the quick benchmark programs once each, briefly, so that a benchmark
# that no longer runs shows up among the tests. The figures are not judged.
#   smoke_test.sh TOOLS_DIR PROGRAM_DIR
set -euo pipefail
tools=$1 bin=$2

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
# A deadline that only a hung server misses, however busy the machine.
deadline=$((SECONDS + 30))
until [ -s "$scratch/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null && [ $SECONDS -lt $deadline ] || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(cat "$scratch/display")" SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

"$tools/kakeru_startup_bench" --program "$bin/KAKERU" --floor "$tools/kakeru_floor" --runs 1
"$tools/kakeru_sound_bench" --library-folder "$bin" --runs 1
"$tools/kakeru_key_bench" --library-folder "$bin" --presses 20 --via x11
