# Sourced by the Wayland end-to-end tests: the session core (tests/session.sh,
# whose header lists what a test gets) natively under a private headless sway
# with a keyboard plugged in, KAKERU on Qt's own Wayland plugin. Needs no
# display, GPU or sound card. Besides the core's functions, on Wayland:
#
#   session_begin KAKERU kakeru_probe wl_keys
#   waits_for_window TITLE SECONDS [EXCEPT_ID]
#                                 polls until KAKERU shows a window TITLE,
#                                 and leaves its id and box in window_id and
#                                 window_box
#   window_of TITLE PID [EXCEPT_ID]  the sway id and "x,y wxh" of a shown window
#   grab FILE [BOX]               the screen within BOX (the main window by
#                                 default), as the compositor composes it
#   main_window_id, main_window_box   KAKERU's window, once started
#
# Keys are typed by wl_keys, a virtual keyboard with the standard pc105
# keymap (see its words there). sway runs as nobody under root (see
# testing/headless_sway.sh); the programs under test keep a runtime folder of
# their own.

source "$(dirname "${BASH_SOURCE[0]}")/../../testing/headless_sway.sh"

# Plugs in the keyboard of the session, which stays until the end; the first
# keys of a keyboard would otherwise reach no window (see wl_keys).
keyboard_plug_in() {
  local said=$work/keyboard.fifo keyboard ready=
  mkfifo "$said"
  # Opened for reading and writing, so that neither end waits for the other.
  exec {keyboard}<>"$said"
  starts_group keyboard_pid "$wl_keys" --stay >&$keyboard
  session_pids+=($keyboard_pid)
  read -r -t "$headless_sway_start_seconds" ready <&$keyboard || true
  [ "$ready" = ready ] || fail "no keyboard could be plugged into sway"
}

platform_begin() {
  wl_keys=$1
  # Another user's sway must be able to reach its own folder in here.
  chmod 711 "$work"
  mkdir -m 700 "$work/sway" "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  unset DISPLAY
  local started=0
  headless_sway_start "$work/sway" "$work/sway.log" || started=$?
  session_pids+=($sway_pid)
  [ $started -eq 0 ] || fail "no Wayland compositor"
  export QT_QPA_PLATFORM=wayland
  keyboard_plug_in
  # Mesa's software driver, which Qt's Wayland plugin loads for EGL, leaves
  # 128 bytes behind and is unloaded before LeakSanitizer looks, so that leak
  # cannot be told by its library. KAKERU's own code is leak-checked by the
  # X11 tests; here AddressSanitizer still checks every access it makes.
  kakeru_sanitized && kakeru_env=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  return 0
}

# window_of TITLE PID [EXCEPT_ID]: "ID x,y wxh" of a visible window of PID
# titled TITLE (other than EXCEPT_ID), or nothing. Only native Wayland
# windows count: there is no X server to run any other.
window_of() {
  swaymsg -t get_tree 2>/dev/null | jq -r --arg title "$1" --argjson pid "$2" --argjson except "${3:-0}" '
    .. | objects | select(.pid? == $pid and .name == $title and .visible and .id != $except
                          and .shell == "xdg_shell")
    | "\(.id) \(.rect.x),\(.rect.y) \(.rect.width)x\(.rect.height)"' | head -1
}

# window_shown TITLE [EXCEPT_ID]: whether KAKERU shows that window now; sets
# window_id and window_box.
window_shown() {
  local found
  found=$(window_of "$1" "$kakeru_pid" "${2:-0}") && [ -n "$found" ] || return 1
  window_id=${found%% *}
  window_box=${found#* }
}

waits_for_window() {
  polls_until --while-runs "$kakeru_pid" "$2" window_shown "$1" "${3:-0}" && return 0
  kakeru_runs || fail "KAKERU ended while waiting for its window"
  return 1
}

platform_window_appears() {
  waits_for_window "$kakeru_caption" 60 || fail "no visible KAKERU window"
  main_window_id=$window_id
  main_window_box=$window_box
}

kakeru_presses() {
  "$wl_keys" "$@" || fail "wl_keys could not type $*"
}

grab() {
  grim -g "${2:-$main_window_box}" "$1"
}

platform_grab() {
  grab "$@"
}

platform_screen_shows() {
  grab "$work/shot.png" && matched=$("$probe" matches "$work/shot.png" "$1")
}

# The close box of a Wayland window is the compositor's: it asks the window
# to close.
platform_close() {
  swaymsg "[con_id=$main_window_id] kill" >/dev/null
}

source "$(dirname "${BASH_SOURCE[0]}")/../session.sh"
