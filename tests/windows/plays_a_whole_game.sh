#!/usr/bin/env bash
# KAKERU.exe from the zip, unpacked into a fresh wine prefix, into a folder
# whose path has kana and spaces (C:\users\たろう\Downloads\KAKERU 1.00), and
# started from its folder, played under Xvfb with real X key events into wine's
# window, so that the Windows key codes (virtual keys) are those of a real
# keyboard. What is heard is recorded through SDL's disk driver, through
# chime.dll, and each screen is judged against the Linux build's rendering.
#
#  1. the title;
#  2. Space; the first answer typed first on the keypad, with NumLock off
#     and on, which must not count, then with Shift on its first digit,
#     which must: a chime;
#  3. 00 for the second question: a buzz;
#  4. nothing for the third: a buzz when it times out at LEVEL1;
#  5. LEVEL3 chosen in the menu during the game; the result, one correct;
#  6. a second game at LEVEL3 with no key typed: a buzz every 3 seconds,
#     exactly as many as the rules give for LEVEL3, more than for LEVEL2
#     (and LEVEL1);
#  7. the about box, closed with Return, then Escape, then its OK button.
#
# usage: plays_a_whole_game.sh TOOLS_DIR kakeru_probe   (KAKERU_WINDOWS_BUILD
# names the folder scripts/windows-build.sh wrote; skipped without it)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"

readonly keypad=(90 87 88 89 83 84 85 79 80 81)
wine_session_begin "${KAKERU_WINDOWS_BUILD:-}" "$1"
probe=$2
# Where a player unpacks a download: a path with kana and spaces.
unpack_zip "$WINEPREFIX/drive_c/users/たろう/Downloads/KAKERU 1.00"
listens
wine_start "$program_dir/KAKERU.exe"

waits_for_screen 120 title result:0 || fail "the title screen did not show"
shoot title

mapfile -t answers < <(QT_QPA_PLATFORM=offscreen "$probe" answers 2 2>/dev/null)
first=${answers[0]}
second=${answers[1]}
press space
# The keypad with NumLock off and on (Windows gives VK_END... and
# VK_NUMPAD0... for them), then Shift with the first digit.
press "${keypad[${first:0:1}]}" "${keypad[${first:1:1}]}" Num_Lock \
  "${keypad[${first:0:1}]}" "${keypad[${first:1:1}]}" Num_Lock "shift+${first:0:1}" "${first:1:1}"
# Had the keypad counted, its digits would have answered the first question
# and the Shift ones the second.
waits_for_screen 30 "game:$first" "game:$first$first" "game:${first:1:1}" ||
  fail "the first answer, $first, did not show as answered (keypad digits must not count, Shift with a digit must)"
heard_within 30 '1' || fail "no chime for the right answer $first"
shoot game

press 0 0
waits_for_screen 30 "game:${first}00" "game:$first" "game:$first$second" ||
  fail "00 for the second question did not show as answered"
heard_within 30 '12' || fail "no buzz for the wrong answer 00 (the right one was $second)"
# Nothing typed for the third question: it times out at LEVEL1 in 5 s.
heard_within 60 '122' || fail "no buzz when the third question timed out"

# LEVEL3 from the menu, during the game.
xdotool mousemove --window "$window" 25 11 click 1
press Up Return
waits_for_screen 60 result:1 result:0 result:2 || fail "no result screen with one correct answer"
shoot result
heard_within 30 '1222*' || fail "the first game's sounds were not a chime and buzzes only"

# A second game at LEVEL3, with no key typed after the Space.
before=$(stat -c %s "$heard")
press space
waits_for_screen 30 title result:1 || fail "Space on the result screen did not lead back to the title"
press space
idle() { QT_QPA_PLATFORM=offscreen "$tools/kakeru_windows_judge" idle-sounds "$1" 2>/dev/null; }
idle_level1=$(idle 1)
idle_level2=$(idle 2)
idle_level3=$(idle 3)
[ ${#idle_level1} -lt ${#idle_level2} ] && [ ${#idle_level2} -lt ${#idle_level3} ] ||
  fail "the rules give no more time-outs at LEVEL3 than at LEVEL2 and LEVEL1"
waits_for_screen 90 result:0 result:1 || fail "the second game did not end with no correct answer"
# Exactly the buzzes that LEVEL3 gives.
heard_within 30 "$idle_level3" "$before" ||
  fail "an idle game at LEVEL3 did not time out as LEVEL3 does ($idle_level3; LEVEL2 gives $idle_level2, LEVEL1 $idle_level1)"

# The about box, three times: Return, Escape and OK each close it.
about_closed() {
  ! about_window
}
for closing in Return Escape OK; do
  about_opens || fail "the about box did not open (to be closed with $closing)"
  xdotool windowfocus --sync "$about"
  main_window=$window
  window=$about
  waits_for_screen 30 about title || fail "the about box did not show its text"
  [ "$closing" = Return ] && shoot about
  window=$main_window
  case $closing in
    # wine frames the box: a border as wide below as at the sides, and a caption.
    OK) read -r ok_x ok_y client_w client_h < <(QT_QPA_PLATFORM=offscreen "$tools/kakeru_windows_judge" about-ok 2>/dev/null)
        eval "$(xdotool getwindowgeometry --shell "$about")"
        border=$(( (WIDTH - client_w) / 2 ))
        xdotool mousemove --window "$about" $((border + ok_x)) $((HEIGHT - border - client_h + ok_y)) click 1 ;;
    *) press "$closing" ;;
  esac
  polls 30 about_closed || fail "$closing did not close the about box"
  xdotool windowfocus --sync "$window"
done
wine_alive || fail "KAKERU.exe did not survive the games"
wine_closes_cleanly
echo "PASS: KAKERU.exe played under wine: right, wrong and timed-out answers heard, LEVEL3 chosen, the about box closed three ways"
