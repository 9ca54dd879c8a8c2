#!/usr/bin/env bash
# Opens and closes the about box of the built KAKERU natively under a
# headless Wayland compositor, during a game, with the keyboard alone: Alt
# and the arrow keys walk the menu bar to ヘルプ → バージョン情報, since the
# menus have no shortcut keys. The box must show its icon, title, version
# and OK button; digits typed while it is the active window must not reach
# the game; OK (pressed with Space) must hide it and give the keys back to the game, which goes
# on; opened again, its close box must close it and leave KAKERU running.
#
# usage: opens_the_about_box.sh KAKERU kakeru_probe wl_keys
# Set KAKERU_SCREENSHOTS to a folder to keep a picture of the about box.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"

# The menu bar from the keyboard: Alt selects レベル, Right moves on to ヘルプ,
# Down opens it at its one item, Return chooses it.
readonly version_information=(Alt_L Right Down Return)

# about_box_opens: waits for the about box and leaves its id in about_id.
about_box_opens() {
  kakeru_presses "${version_information[@]}"
  waits_for_window "$kakeru_caption" 30 "$main_window_id" || fail "the about box did not open"
  about_id=$window_id about_box=$window_box
}

about_box_closes() {
  polls_until 30 not window_shown "$kakeru_caption" "$main_window_id" || fail "the about box did not close $1"
}

session_begin "$1" "$2" "$3"
kakeru_shows_its_title

kakeru_presses space
typed=$(answer_keys 1)
kakeru_presses "$typed"
waits_for "game:$typed" 10 || fail "the game did not take the first answer"

about_box_opens
about_box_shows() {
  grab "$work/about.png" "$about_box" && "$probe" matches "$work/about.png" about
}
polls_until 10 about_box_shows || fail "the about box does not show its icon, title, version and OK"
shoot about "$about_box"

# OK has the focus, and Space presses it.
kakeru_presses 5 6
kakeru_presses space
about_box_closes "with OK"
waits_for "game:$typed" 5 || fail "digits typed into the about box reached the game"
# The keys are the game's again: the next answer counts.
later=$(answer_keys 1 1)
kakeru_presses "$later"
waits_for "game:$typed$later" 10 ||
  fail "after the about box the game does not show the next answer alone ($later)"

about_box_opens
swaymsg "[con_id=$about_id] kill" >/dev/null
about_box_closes "with its close box"
kakeru_runs || fail "KAKERU did not survive the close box of the about box"
waits_for "game:$typed$later" 5 || waits_for "result:2" 30 || fail "the game did not go on"
kakeru_closes_cleanly
echo "PASS: the about box opened from the keyboard, showed, and closed with OK and its close box"
