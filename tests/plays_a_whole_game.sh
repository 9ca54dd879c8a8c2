#!/usr/bin/env bash
# Plays one whole game of the built KAKERU with real key events, on X11 under
# Xvfb or natively on Wayland under a headless sway, with the keyboard's
# standard keymap: the title must show; twelve questions are answered right,
# each first tried on the keypad (with NumLock off for half of them and on
# for the others), which must not count, then typed with Shift on one digit,
# which must; one is answered wrong and two more right. The game screen must
# then show exactly those answers, and, left alone, a question that timed
# out. A whole game after the Space the result of 14 correct answers must
# show, never sooner; Space then leads back to the title, and the close box
# ends the program cleanly. Needs no display or sound card.
#
# usage: plays_a_whole_game.sh KAKERU kakeru_probe x11
#        plays_a_whole_game.sh KAKERU kakeru_probe wayland wl_keys
# Set KAKERU_SCREENSHOTS to a folder to keep a picture of each screen.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
case ${3:-} in
  x11) source "$here/xvfb_session.sh" ;;
  wayland) source "$here/wayland/wayland_session.sh" ;;
  *) echo "usage: $0 KAKERU kakeru_probe x11 | KAKERU kakeru_probe wayland wl_keys" >&2; exit 2 ;;
esac

readonly platform=$3 tried_on_keypad=12 answered_later=2
# Timers come late on a busy machine, never early; this much is allowed for
# the Space's way to the window.
readonly early_ms=500

session_begin "$1" "$2" "${@:4}"
kakeru_shows_its_title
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
wrong=$("$probe" wrong $tried_on_keypad)
keys+=("$wrong")
counted+=$wrong
later=$(answer_keys $answered_later $((tried_on_keypad + 1)))
keys+=("$later")
counted+=$later

kakeru_presses space
started=$(now_ms)
kakeru_presses "${keys[@]}"
waits_for "game:$counted" 10 ||
  fail "the game screen does not show the answers typed ($counted), keypad ignored"
shoot game

# Left alone, the question times out: the next one shows, the last answer stays.
waits_for "timedout:$counted" 20 || fail "no question timed out on the game screen"
echo "a question timed out, seen $(($(now_ms) - started)) ms after the Space (at ${matched})"

correct=$((tried_on_keypad + answered_later))
waits_for "result:$correct" 60 || fail "no result screen with $correct correct answers"
elapsed_ms=$(($(now_ms) - started))
game_ms=$("$probe" game_ms)
echo "result screen seen $elapsed_ms ms after the Space; a game lasts $game_ms ms"
[ $elapsed_ms -ge $((game_ms - early_ms)) ] || fail "the game ended after only $elapsed_ms ms"
shoot result

kakeru_returns_to_title
kakeru_closes_cleanly
echo "PASS: a whole game played on $platform, $correct correct answers shown"
