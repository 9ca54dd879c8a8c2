#!/usr/bin/env bash
# KAKERU.exe from the zip ends as a Windows player ends it, under wine: the
# process is gone within 5 s of Alt+F4 or of the close box (the window
# manager's WM_DELETE_WINDOW, which wine turns into the close box's
# WM_CLOSE), and nothing ends it for the test. Each case is a start of its
# own in one prefix:
#  1. on the title screen, no sound asked for: Alt+F4;
#  2. a second after a chime has ended: the close box;
#  3. after a chime, with the about box open: the main window's close box;
#  4. as soon as a chime is heard to start, while it plays: Alt+F4.
#
# usage: closes_as_a_player_closes.sh TOOLS_DIR kakeru_probe   (KAKERU_WINDOWS_BUILD)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"

readonly most_seconds=5

wine_session_begin "${KAKERU_WINDOWS_BUILD:-}" "$1"
probe=$2
unpack_zip "$work/unpacked"
first=$(QT_QPA_PLATFORM=offscreen "$probe" answers 1 2>/dev/null)

# starts_and_answers CASE: a fresh start; the title, then, but for the title
# case, Space and a right answer.
starts_and_answers() {
  wine_start "$program_dir/KAKERU.exe"
  waits_for_screen 120 title result:0 || fail "$1: the title screen did not show"
  [ "$1" = title ] || press space "${first:0:1}" "${first:1:1}"
}

# closes_by HOW CASE: Alt+F4 or the close box, then the process must be gone
# within most_seconds; only if it is not is it shown and ended. No window
# manager runs on the test's display, and wine waits 2 s for one each time
# it hides a window that a manager would manage (and says so): that time is
# wine's, not the program's, and is left out, and said.
wine_waits_for_a_manager() {
  grep -c 'wait_for_withdrawn_state.*wait timed out' "$work/wine.log" || true
}
closes_by() {
  local sent took waited waits_before
  waits_before=$(wine_waits_for_a_manager)
  sent=$(now_ms)
  wine_closes "$1"
  wine_ends_within 30 || true
  took=$(($(now_ms) - sent))
  waited=$((($(wine_waits_for_a_manager) - waits_before) * 2000))
  echo "$2: KAKERU.exe ended $took ms after $1, $waited ms of them wine's wait for a window manager"
  if [ $((took - waited)) -ge $((most_seconds * 1000)) ]; then
    process_ends_within 0 "$wine_pid" KAKERU.exe || true
    fail "$2: KAKERU.exe did not end within $most_seconds s of $1"
  fi
  wait "$wine_pid" 2>/dev/null || true
}

# wine's word when it waits for a window manager.
export WINEDEBUG=-all,fixme+event
listens
starts_and_answers title
closes_by alt+F4 title

# recording_rests: whether the recording has not grown since the last look.
# An open device is fed all the time, so one that rests is closed.
recording_rests() {
  local size
  size=$(stat -c %s "$heard")
  [ "$size" = "${last_size:-}" ] && return 0
  last_size=$size
  return 1
}

# The sounds are judged in the whole recording: one that starts right where
# an earlier case's sounds end could be taken for the end of those.
starts_and_answers after_a_chime
heard_within 30 '1' || fail "after_a_chime: no chime for the right answer $first"
# The device stays open for a second after the sound, then closes.
polls 10 recording_rests || fail "after_a_chime: the device did not close after the chime"
closes_by close_box after_a_chime

starts_and_answers about_box_open
heard_within 30 '11' || fail "about_box_open: no chime for the right answer $first"
about_opens || fail "about_box_open: the about box did not open"
closes_by close_box about_box_open

# Last, as its chime is cut off in the recording. The chime lasts 0.75 s. (SDL_DISKAUDIODELAY would stretch it, but SDL's
# disk driver on Windows then takes the delay for the file's name.)
recording_grew() {
  [ "$(stat -c %s "$heard")" -gt "$before" ]
}
before=$(stat -c %s "$heard")
starts_and_answers while_a_chime_plays
polls_until 30 recording_grew || fail "while_a_chime_plays: the chime did not start"
closes_by alt+F4 while_a_chime_plays

echo "PASS: KAKERU.exe ended within $most_seconds s of Alt+F4 and of the close box, on the title, after a chime, while one played and with the about box open"
