# Sourced by the Wayland end-to-end tests: a private headless sway with a
# keyboard plugged in, the built KAKERU started on it with Qt's own Wayland
# plugin, and the ways to play it and look at it. Needs no display, GPU or
# sound card. The shared helpers of the X11 tests (fail, answer_keys,
# kakeru_stops_within, ...) come along; what differs is defined here.
#
#   session_begin KAKERU kakeru_probe wl_keys   before anything else
#   kakeru_start                  starts KAKERU and waits for its window
#   kakeru_type WORD...           types on the keyboard (see wl_keys: "5",
#                                 "56", "space", "shift+5", "KP_5", "alt+h")
#   waits_for SCREEN SECONDS      polls until the window shows SCREEN (see
#                                 kakeru_probe matches); the probe's words are
#                                 left in matched
#   waits_for_window TITLE SECONDS [EXCEPT_ID]
#                                 polls until KAKERU shows a window TITLE,
#                                 and leaves its id and box in window_id and
#                                 window_box
#   window_of TITLE PID [EXCEPT_ID]  the sway id and "x,y wxh" of a shown window
#   shoot NAME                    keeps a screenshot in $KAKERU_SCREENSHOTS
#   kakeru_closes_cleanly         closes the window as its close box does
#
# sway runs as nobody under root (see testing/headless_sway.sh); the programs under
# test keep a runtime folder of their own.

source "$(dirname "${BASH_SOURCE[0]}")/../xvfb_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/headless_sway.sh"

# Plugs in the keyboard of the session, which stays until the end; the first
# keys of a keyboard would otherwise reach no window (see wl_keys).
keyboard_plug_in() {
  coproc keyboard { exec "$wl_keys" --stay; }
  session_pids+=($keyboard_PID)
  local ready=
  read -r -t "$headless_sway_start_seconds" ready <&"${keyboard[0]}" || true
  [ "$ready" = ready ] || fail "no keyboard could be plugged into sway"
}

session_begin() {
  kakeru=$1
  probe=$2
  wl_keys=$3
  kakeru_caption=$("$probe" caption)
  work=$(mktemp -d)
  trap session_end EXIT
  # Another user's sway must be able to reach its own folder in here.
  chmod 711 "$work"
  mkdir -m 700 "$work/sway" "$work/runtime"
  export LC_ALL=C.UTF-8
  export XDG_RUNTIME_DIR="$work/runtime"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  export SDL_AUDIODRIVER=dummy
  unset DISPLAY
  local started=0
  headless_sway_start "$work/sway" "$work/sway.log" || started=$?
  session_pids+=($sway_pid)
  [ $started -eq 0 ] || fail "no Wayland compositor"
  export QT_QPA_PLATFORM=wayland
  keyboard_plug_in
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

# waits_for_window TITLE SECONDS [EXCEPT_ID]: sets window_id and window_box.
waits_for_window() {
  local deadline=$((SECONDS + $2)) found=
  until found=$(window_of "$1" "$kakeru_pid" "${3:-0}") && [ -n "$found" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    kakeru_runs || fail "KAKERU ended while waiting for its window"
    sleep 0.1
  done
  window_id=${found%% *}
  window_box=${found#* }
}

kakeru_start() {
  # Mesa's software driver, which Qt's Wayland plugin loads for EGL, leaves
  # 128 bytes behind and is unloaded before LeakSanitizer looks, so that leak
  # cannot be told by its library. KAKERU's own code is leak-checked by the
  # X11 tests; here AddressSanitizer still checks every access it makes.
  local no_leak_check=()
  kakeru_sanitized && no_leak_check=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  (exec env --default-signal=INT "${no_leak_check[@]}" "$kakeru") >"$work/kakeru.log" 2>&1 &
  kakeru_pid=$!
  session_pids+=($kakeru_pid)
  waits_for_window "$kakeru_caption" 60 || fail "no visible KAKERU window"
  main_window_id=$window_id
  main_window_box=$window_box
}

kakeru_type() {
  "$wl_keys" "$@" || fail "wl_keys could not type $*"
}

# grab FILE [BOX]: the screen within BOX (the main window by default), as
# the compositor composes it.
grab() {
  grim -g "${2:-$main_window_box}" "$1"
}

waits_for() {
  local deadline=$((SECONDS + $2))
  until grab "$work/shot.png" 2>/dev/null && matched=$("$probe" matches "$work/shot.png" "$1" 2>/dev/null); do
    [ $SECONDS -lt $deadline ] || return 1
    kakeru_runs || fail "KAKERU ended while waiting for the $1 screen"
    sleep 0.2
  done
}

shoot() {
  [ -n "${KAKERU_SCREENSHOTS:-}" ] && grab "$KAKERU_SCREENSHOTS/$1.png" "${2:-}"
  return 0
}

# The close box of a Wayland window is the compositor's: it asks the window
# to close.
kakeru_closes_cleanly() {
  swaymsg "[con_id=$main_window_id] kill" >/dev/null
  kakeru_stops_within 30
  [ "$kakeru_status" -eq 0 ] || fail "KAKERU ended with status $kakeru_status after closing"
}
