#!/usr/bin/env bash
# Without a desktop to show its window on, KAKERU says so in one line and
# ends with a failure status, never with the toolkit's abort and core dump:
# with no display named at all, with a DISPLAY that names no X server, and
# with a WAYLAND_DISPLAY that names no compositor.
#
# usage: needs_a_desktop_session.sh KAKERU kakeru_probe
set -euo pipefail

readonly kakeru=$1
readonly expected_status=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/runtime"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display number with no X server behind it on this machine.
free_display() {
  local n
  for n in $(seq 900 999); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return; }
  done
  fail "no free display number"
}

# expect_one_line CASE ENV...: runs KAKERU under `env -i` with ENV, from an
# empty folder where a core dump would land.
expect_one_line() {
  local case=$1
  shift
  mkdir "$work/$case"
  local status=0
  (cd "$work/$case" && ulimit -c 0 && exec timeout 60 env -i PATH="$PATH" HOME="$work" \
     XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 "$@" "$kakeru") \
    >"$work/$case.log" 2>&1 || status=$?
  local output
  output=$(cat "$work/$case.log")
  echo "$case: status $status: $output"
  [ "$status" -ne 124 ] || fail "$case: KAKERU did not end"
  [ "$status" -lt 128 ] || fail "$case: KAKERU was ended by signal $((status - 128))"
  [ "$status" -eq $expected_status ] || fail "$case: status $status, not $expected_status"
  [ "$(wc -l <"$work/$case.log")" -eq 1 ] || fail "$case: not one line: $output"
  [[ $output == "KAKERU: "*"desktop session (X11 or Wayland)"* ]] \
    || fail "$case: the line does not say what is missing: $output"
  [ -z "$(ls -A "$work/$case")" ] || fail "$case: KAKERU left files behind: $(ls "$work/$case")"
}

expect_one_line no_display
expect_one_line no_display_xcb_asked QT_QPA_PLATFORM=xcb
expect_one_line dead_x_display DISPLAY="$(free_display)"
if [ -n "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit)" ]; then
  expect_one_line dead_wayland_display QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=kakeru-no-compositor
else
  echo "(no Wayland plugin for Qt here: the dead Wayland display is not tried)"
fi
echo "PASS: without a desktop KAKERU says so in one line"
