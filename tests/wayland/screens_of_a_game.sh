#!/usr/bin/env bash
# Plays one game of the built KAKERU on one platform and keeps its screens,
# for a comparison between the platforms: title.png; game-T.png, the game
# after three right answers, once for each count T of ticks seen within a
# few seconds (the time left is on screen); result.png. Each is the whole
# window, menu bar included, taken once the probe has seen the screen it
# expects, so that a picture is never one frame early. KAKERU draws in
# software on both: it must load neither Qt's EGL integration nor any GL
# driver, and print nothing.
#
# usage: screens_of_a_game.sh x11|wayland KAKERU kakeru_probe wl_keys FOLDER
set -euo pipefail
platform=$1 folder=$5
readonly answered=3 game_seconds_watched=3

case $platform in
x11)
  source "$(dirname "${BASH_SOURCE[0]}")/../xvfb_session.sh"
  session_begin "$2" "$3"
  press_space() { kakeru_type 0 ' '; }
  type_digits() { kakeru_type 0 "$1"; }
  grab_window() { "$probe" grab "$window" "$1"; }
  # game_shown DIGITS: polls for the game screen; its ticks are left in matched.
  game_shown() {
    local deadline=$((SECONDS + 2))
    until matched=$("$probe" shows "$window" "game:$1" 2>/dev/null); do
      [ $SECONDS -lt $deadline ] || return 1
      sleep 0.2
    done
  }
  ;;
wayland)
  source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"
  session_begin "$2" "$3" "$4"
  press_space() { kakeru_type space; }
  type_digits() { kakeru_type "$1"; }
  grab_window() { grab "$1"; }
  game_shown() { waits_for "game:$1" 2; }
  ;;
*)
  echo "usage: $0 x11|wayland KAKERU kakeru_probe wl_keys FOLDER" >&2
  exit 2
  ;;
esac

# The GL stack in KAKERU's memory: Qt's EGL integration, a vendor's EGL
# (Mesa, NVIDIA), a DRI driver, LLVM (Mesa's software one); none is a line.
gl_stack_mapped() {
  awk '{ print $6 }' "/proc/$kakeru_pid/maps" | sort -u |
    grep -E 'wayland-graphics-integration-client|/libEGL_|/dri/|/libLLVM' || true
}

mkdir -p "$folder"
kakeru_start
waits_for title 30 || fail "the title screen did not show on $platform"
mapped=$(gl_stack_mapped)
[ -z "$mapped" ] || fail "KAKERU loaded a GL stack on $platform:
$mapped"
grab_window "$folder/title.png"

digits=$(answer_keys $answered)
press_space
type_digits "$digits"
deadline=$((SECONDS + game_seconds_watched))
while [ $SECONDS -lt $deadline ]; do
  game_shown "$digits" || fail "the game screen did not show the answers on $platform"
  [ -e "$folder/game-${matched#ticks }.png" ] && continue
  # A tick may come between the look and the grab on a busy machine, so the
  # picture is named by the time left that it shows itself.
  grab_window "$folder/shot.png"
  seen=$("$probe" matches "$folder/shot.png" "game:$digits" 2>/dev/null) || continue
  [ -e "$folder/game-${seen#ticks }.png" ] || mv "$folder/shot.png" "$folder/game-${seen#ticks }.png"
done
rm -f "$folder/shot.png"

waits_for "result:$answered" 60 || fail "no result screen with $answered correct answers on $platform"
grab_window "$folder/result.png"
kakeru_closes_cleanly
[ ! -s "$work/kakeru.log" ] || fail "KAKERU printed something on $platform"
