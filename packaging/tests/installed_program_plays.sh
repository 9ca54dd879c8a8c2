#!/usr/bin/env bash
# Starts the installed KAKERU on a private Xvfb display with SDL's disk
# audio, starts a game and types an answer, then checks that the sound
# library mapped into the running program is the installed one and that
# the answer's sound was played.
# Usage: installed_program_plays.sh PROGRAM LIBRARY DESKTOP_ENTRY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/xvfb.sh"

program=$(realpath "$1")
installed_chime=$(realpath "$2")
desktop_entry=$3
window_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ -n "$window_class" ] || fail "$desktop_entry names no StartupWMClass"
require_tools Xvfb xdotool xprop

work=$(mktemp -d)
xvfb_pid='' program_pid=''
# The process groups this script started, each ended forcibly if it ignores
# the request.
cleanup() {
  [ -z "$program_pid" ] || ends_group "$program_pid" 3 || true
  [ -z "$xvfb_pid" ] || ends_group "$xvfb_pid" 3 || true
  rm -rf "$work"
}
at_exit cleanup

xvfb_start "$work" || fail "no X server for the check"

# Run from an unrelated folder, so that only the program's own location leads to its library.
mkdir "$work/cwd"
starts_group program_pid env -C "$work/cwd" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/sound.raw" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$program" \
  >"$work/program.log" 2>&1

# Taken whole: `| head -n 1` could cut xdotool off and fail the pipe.
windows=$(timeout 60 xdotool search --sync --onlyvisible --pid "$program_pid") \
  || fail "the installed $program showed no window: $(cat "$work/program.log")"
window=${windows%%$'\n'*}
# The window's class instance is what ties it to its menu entry on an X11 desktop.
shown_class=$(xprop -id "$window" WM_CLASS)
[[ $shown_class == *"= \"$window_class\","* ]] \
  || fail "the window's class is not the entry's StartupWMClass $window_class: $shown_class"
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
chime_mapped_and_played() {
  [ -n "$(mapped_chime)" ] && sound_played
}
polls_until --while-runs "$program_pid" 30 chime_mapped_and_played ||
  process_runs "$program_pid" || fail "KAKERU ended: $(cat "$work/program.log")"

loaded=$(mapped_chime)
[ -n "$loaded" ] || fail "no libchime was loaded after the answer: $(cat "$work/program.log")"
[ "$loaded" = "$installed_chime" ] || fail "KAKERU loaded $loaded instead of $installed_chime"
sound_played || fail "the answer's sound was not played"
echo "the installed KAKERU played its sound through $loaded"
