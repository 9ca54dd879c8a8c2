#!/usr/bin/env bash
# Plays one whole game of the built KAKERU under Xvfb with real X key events:
# the title must show, 13 questions are answered right (each first tried on
# the keypad, which must not count, then typed with Shift on the first digit,
# which must), and 30 s after the Space the result of 13 correct answers must
# show; Space then leads back to the title. Needs no sound card.
#
# usage: play_a_whole_game.sh KAKERU kakeru_probe
# Set KAKERU_SCREENSHOTS to a folder to keep a picture of each screen.
set -euo pipefail

kakeru=$1
probe=$2
readonly answered=13
readonly caption='モグタロウの　カケルドン'
# X keycodes of the keypad's digits 0-9.
readonly keypad=(90 87 88 89 83 84 85 79 80 81)

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -s "$work/kakeru.log" ] && sed 's/^/  KAKERU: /' "$work/kakeru.log" >&2; exit 1; }

# -noreset: Xvfb would otherwise reset its keyboard layout between clients.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export SDL_AUDIODRIVER=dummy

"$kakeru" >"$work/kakeru.log" 2>&1 &
kakeru_pid=$!
pids+=($kakeru_pid)

window=$(timeout 20 xdotool search --sync --onlyvisible --name "^${caption}\$" | head -1) ||
  fail "no visible KAKERU window"
xdotool windowfocus --sync "$window"

# waits_for SCREEN SECONDS: polls until the window shows SCREEN.
waits_for() {
  local deadline=$((SECONDS + $2))
  until "$probe" shows "$window" "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$kakeru_pid" 2>/dev/null || fail "KAKERU ended while waiting for the $1 screen"
    sleep 0.2
  done
}
shoot() {
  [ -n "${KAKERU_SCREENSHOTS:-}" ] && "$probe" grab "$window" "$KAKERU_SCREENSHOTS/$1.png"
  return 0
}

waits_for title 10 || fail "the title screen did not show"
shoot title

mapfile -t answers < <("$probe" answers $answered)
[ ${#answers[@]} -eq $answered ] || fail "the probe gave ${#answers[@]} answers"
keys=()
for answer in "${answers[@]}"; do
  tens=${answer:0:1}
  ones=${answer:1:1}
  keys+=("${keypad[$tens]}" "${keypad[$ones]}" "shift+$tens" "$ones")
done

xdotool key space
started=$(date +%s%N)
xdotool key --delay 15 "${keys[@]}"
shoot game

waits_for "result:$answered" 60 || fail "no result screen with $answered correct answers"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "result screen seen $elapsed_ms ms after the Space"
# Timers come late on a busy machine, never early.
[ $elapsed_ms -ge 29500 ] || fail "the game ended after only $elapsed_ms ms"
shoot result

xdotool key space
waits_for title 10 || fail "Space on the result screen did not lead back to the title"
kill -0 "$kakeru_pid" 2>/dev/null || fail "KAKERU did not survive the game"
echo "PASS: a whole game played, $answered correct answers shown"
