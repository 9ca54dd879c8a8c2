# Sourced after xvfb_session.sh by the tests that meet KAKERU as a screen
# reader does: a session bus of the test's own, and on it the accessibility
# bus with its registry (at-spi2-core), ended with the session.
#
#   accessibility_bus_start   starts both, exports DBUS_SESSION_BUS_ADDRESS
#                             and asks Qt to talk to the accessibility bus
#   accessibility_end         ends them and the session (the EXIT trap; a
#                             test with more to end calls it from its own)

readonly accessibility_launcher=/usr/libexec/at-spi-bus-launcher

accessibility_bus_start() {
  [ -x "$accessibility_launcher" ] || fail "$accessibility_launcher is missing (at-spi2-core)"
  local bus
  starts_group bus dbus-daemon --session --nofork --address="unix:path=$work/bus" 2>"$work/dbus.log"
  session_pids+=($bus)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
  polls_until 30 test -S "$work/bus" || fail "the session bus did not start: $(cat "$work/dbus.log")"
  # The launcher and the registry it starts, in a process group of their own
  # to be ended together.
  starts_group accessibility_group "$accessibility_launcher" --launch-immediately 2>"$work/at-spi.log"
  at_exit accessibility_end
  # Qt talks to the accessibility bus only when asked, as a screen reader's
  # desktop does.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

accessibility_group=
accessibility_end() {
  [ -z "$accessibility_group" ] || signals_group TERM "$accessibility_group" || true
  session_end
}
