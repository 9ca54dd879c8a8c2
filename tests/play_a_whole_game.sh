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
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly answered=13
# X keycodes of the keypad's digits 0-9.
readonly keypad=(90 87 88 89 83 84 85 79 80 81)

session_begin "$1" "$2"
kakeru_start

waits_for title 30 || fail "the title screen did not show"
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
started=$(now_ms)
xdotool key --delay 15 "${keys[@]}"
shoot game

waits_for "result:$answered" 60 || fail "no result screen with $answered correct answers"
elapsed_ms=$(($(now_ms) - started))
echo "result screen seen $elapsed_ms ms after the Space"
# Timers come late on a busy machine, never early.
[ $elapsed_ms -ge 29500 ] || fail "the game ended after only $elapsed_ms ms"
shoot result

xdotool key space
waits_for title 30 || fail "Space on the result screen did not lead back to the title"
kakeru_alive || fail "KAKERU did not survive the game"
echo "PASS: a whole game played, $answered correct answers shown"
