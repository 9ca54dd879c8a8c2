#!/usr/bin/env bash
# Plays one whole game of the built KAKERU natively under a headless Wayland
# compositor, with keys from a keyboard with the standard pc105 US keymap:
# the title must show; six questions are answered right, each first tried
# on the keypad (with NumLock off and on), which must not count, then typed
# with Shift on one digit, which must; one is answered wrong and two more
# right. The game screen must then show exactly those answers, and, left
# alone, a question that timed out. 30 s after the Space the result of 8
# correct answers must show; Space then leads back to the title, and the
# close box ends the program cleanly. Needs no display or sound card.
#
# usage: plays_a_whole_game.sh KAKERU kakeru_probe wl_keys
# Set KAKERU_SCREENSHOTS to a folder to keep a picture of each screen.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"

readonly tried_on_keypad=6 answered_later=2
readonly question_ticks=5 # LEVEL1, which the game starts at

session_begin "$1" "$2" "$3"
kakeru_start

waits_for title 30 || fail "the title screen did not show"
shoot title

mapfile -t answers < <("$probe" answers $tried_on_keypad)
[ ${#answers[@]} -eq $tried_on_keypad ] || fail "the probe gave ${#answers[@]} answers"
keys=() counted=
for i in "${!answers[@]}"; do
  tens=${answers[$i]:0:1} ones=${answers[$i]:1:1}
  # Half the keypad tries with NumLock on, where the keypad types digits.
  [ "$i" -eq $((tried_on_keypad / 2)) ] && keys+=(Num_Lock)
  keys+=("KP_$tens" "KP_$ones")
  if [ $((i % 2)) -eq 0 ]; then keys+=("shift+$tens" "$ones"); else keys+=("$tens" "shift+$ones"); fi
  counted+=$tens$ones
done
keys+=(Num_Lock)
# A wrong answer: one more than the product, which is at most 81.
right=$("$probe" answers 1 $tried_on_keypad)
wrong=$(printf '%02d' $((10#$right + 1)))
keys+=("$wrong")
counted+=$wrong
later=$(answer_keys $answered_later $((tried_on_keypad + 1)))
keys+=("$later")
counted+=$later

kakeru_type space
started=$(now_ms)
kakeru_type "${keys[@]}"
waits_for "game:$counted" 10 ||
  fail "the game screen does not show the answers typed ($counted), keypad ignored"
shoot game

# Left alone, the question times out: the next one shows, the last answer stays.
deadline=$((SECONDS + 20))
until waits_for "game:$counted" 5 && [ "${matched#ticks }" -ge $question_ticks ]; do
  [ $SECONDS -lt $deadline ] || fail "no question timed out on the game screen"
done
echo "a question timed out, seen $(($(now_ms) - started)) ms after the Space (at ${matched})"

correct=$((tried_on_keypad + answered_later))
waits_for "result:$correct" 60 || fail "no result screen with $correct correct answers"
elapsed_ms=$(($(now_ms) - started))
echo "result screen seen $elapsed_ms ms after the Space"
# Timers come late on a busy machine, never early.
[ $elapsed_ms -ge 29500 ] || fail "the game ended after only $elapsed_ms ms"
shoot result

kakeru_type space
waits_for title 30 || fail "Space on the result screen did not lead back to the title"
kakeru_closes_cleanly
echo "PASS: a whole game played natively on Wayland, $correct correct answers shown"
