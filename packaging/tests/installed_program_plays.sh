#!/usr/bin/env bash
# Starts the installed KAKERU on a private Xvfb display with SDL's disk
# audio, starts a game and types an answer, then checks that the sound
# library mapped into the running program is the installed one and that
# the answer's sound was played.
# Usage: installed_program_plays.sh PREFIX DESKTOP_ID
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prefix=$(realpath "$1")
desktop_id=$2
installed_chime=$(realpath -m "$prefix/lib/libchime.so")
require_tools Xvfb xdotool xprop

work=$(mktemp -d)
xvfb_pid='' program_pid=''
# Stops a process this script started, forcibly if it ignores the request.
stop() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  [ -n "$program_pid" ] && stop "$program_pid"
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number down.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp -ac \
  3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# Each wait here is for a deadline that only a hung program misses, however
# busy the machine.
deadline=$((SECONDS + 30))
until grep -q '^[0-9]' "$work/display"; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  [ $SECONDS -lt $deadline ] || fail "Xvfb gave no display within 30 s"
  sleep 0.1
done
export DISPLAY=:$(head -n 1 "$work/display")

# Run from an unrelated folder, so that only the program's own location leads to lib/.
mkdir "$work/cwd"
(
  cd "$work/cwd"
  exec env QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$prefix/bin/KAKERU"
) >"$work/program.log" 2>&1 &
program_pid=$!

# Taken whole: `| head -n 1` could cut xdotool off and fail the pipe.
windows=$(timeout 60 xdotool search --sync --onlyvisible --pid "$program_pid") \
  || fail "the installed KAKERU showed no window: $(cat "$work/program.log")"
window=${windows%%$'\n'*}
# The window's class instance is what ties it to its menu entry on the desktop.
window_class=$(xprop -id "$window" WM_CLASS)
[[ $window_class == *"= \"$desktop_id\","* ]] \
  || fail "the window does not name its desktop entry $desktop_id: $window_class"
xdotool windowfocus --sync "$window"
# Space starts a game; 5 then 6 is one two-digit answer, right or wrong.
xdotool key --delay 100 space 5 6

mapped_chime() {
  { grep -o '/[^ ]*libchime[^ ]*' "/proc/$program_pid/maps" || true; } | sort -u
}
# Whether anything but silence reached the sound file. wc reads all that tr
# gives, so no end of the pipe is cut short.
sound_played() {
  [ "$(tr -d '\0' 2>/dev/null <"$work/sound.raw" | wc -c)" -gt 0 ]
}
deadline=$((SECONDS + 30))
until [ -n "$(mapped_chime)" ] && sound_played; do
  kill -0 "$program_pid" 2>/dev/null || fail "KAKERU ended: $(cat "$work/program.log")"
  [ $SECONDS -lt $deadline ] || break
  sleep 0.1
done

loaded=$(mapped_chime)
[ -n "$loaded" ] || fail "no libchime was loaded after the answer: $(cat "$work/program.log")"
[ "$loaded" = "$installed_chime" ] || fail "KAKERU loaded $loaded instead of $installed_chime"
sound_played || fail "the answer's sound was not played"
echo "the installed KAKERU played its sound through $loaded"
