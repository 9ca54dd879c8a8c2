#!/usr/bin/env bash
# Through the real accessibility stack (AT-SPI on its own D-Bus), as a
# screen reader sees KAKERU: the about box opened from the Ver item is
# announced as a dialog with an OK button.
#
# usage: about_box_reads_as_a_dialog.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "FAIL: $launcher is missing (at-spi2-core)" >&2; exit 1; }
session_begin "$1" "$2"

# A session bus of our own; the launcher puts the accessibility bus on it,
# and its registry, in a process group of their own to be ended together.
dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-pid=3 \
  3>"$work/bus.pid" 2>"$work/dbus.log" &
session_pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
polls_until 30 test -S "$work/bus" || fail "the session bus did not start: $(cat "$work/dbus.log")"
setsid "$launcher" --launch-immediately 2>"$work/at-spi.log" &
launcher_group=$!
end_accessibility() {
  kill -- "-$launcher_group" 2>/dev/null || true
  session_end
}
trap end_accessibility EXIT

# Qt talks to the accessibility bus only when asked, as a screen reader's
# desktop does.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
kakeru_start
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/at_spi_about_box.py" "$kakeru_caption" \
  || fail "the about box is not announced as a dialog (AT-SPI log: $(cat "$work/at-spi.log"))"
kakeru_closes_cleanly
