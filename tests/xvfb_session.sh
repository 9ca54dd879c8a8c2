# Sourced by the X11 end-to-end tests: the session core (tests/session.sh,
# whose header lists what a test gets) on a private Xvfb. Needs no sound card.
# Besides the core's functions, on X11:
#
#   session_begin KAKERU kakeru_probe
#   kakeru_type RATE KEYS   types KEYS (digits, ' ' for Space) with XTest,
#                           RATE keys a second (0: each key waits until the
#                           window has handled the one before); prints how
#                           promptly the window answered
#   kakeru_answers COUNT    Space, then COUNT right answers, typed by
#                           kakeru_type at rate 0; the probe's words are left
#                           in typing, the slowest answer's ms in slowest_ms
#   window                  KAKERU's X window, once kakeru_start has found it

source "$(dirname "${BASH_SOURCE[0]}")/../testing/xvfb.sh"

# X keycodes of the keypad's digits 0-9 (the same on every layout).
readonly x11_keypad=(90 87 88 89 83 84 85 79 80 81)

platform_begin() {
  local started=0
  xvfb_start "$work" 800x600x24 || started=$?
  session_pids+=($xvfb_pid)
  [ $started -eq 0 ] || fail "no X server for the test"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$work"
}

platform_window_appears() {
  local found
  # Captured whole: `| head -1` could cut xdotool off and, under pipefail,
  # fail a search that found the window.
  found=$(timeout 60 xdotool search --sync --onlyvisible --all --pid "$kakeru_pid" \
            --name "^${kakeru_caption}\$") || fail "no visible KAKERU window"
  window=${found%%$'\n'*}
  [ -n "$window" ] || fail "no visible KAKERU window"
  # There is no window manager to give it the focus.
  xdotool windowfocus --sync "$window"
}

platform_screen_shows() {
  matched=$("$probe" shows "$window" "$1")
}

platform_grab() {
  "$probe" grab "$window" "$1"
}

platform_close() {
  "$probe" close "$window"
}

# The words of kakeru_presses as xdotool's key names; a keypad digit by its
# keycode, so that NumLock, not xdotool, decides what it types.
kakeru_presses() {
  local word keys=() i
  for word in "$@"; do
    case $word in
      KP_[0-9]) keys+=("${x11_keypad[${word#KP_}]}") ;;
      [0-9]*[0-9]) for ((i = 0; i < ${#word}; i++)); do keys+=("${word:i:1}"); done ;;
      *) keys+=("$word") ;;
    esac
  done
  xdotool key --delay 15 "${keys[@]}" || fail "xdotool could not type $*"
}

kakeru_type() {
  printf '%s' "$2" | "$probe" type "$window" "$1"
}

kakeru_answers() {
  if ! typing=$(kakeru_type 0 " $(answer_keys "$1")"); then
    kakeru_runs || fail "KAKERU ended while its keys were typed"
    fail "the window stopped answering keys: $typing"
  fi
  slowest_ms=$(sed -n 's/.*slowest answer \([0-9]*\).*/\1/p' <<<"$typing")
}

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
