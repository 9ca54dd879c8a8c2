#!/usr/bin/env bash
# The end of a test's session signals its own processes only. Two processes
# started while the session runs, but not by it, survive its end: one
# beside it, and one given the PID of a process of the session's that had
# already ended, as a busy machine hands out a PID again. The session's own
# X server is ended.
#
# It runs in a PID namespace of its own, where it picks the PID that the
# next process gets (/proc/sys/kernel/ns_last_pid); exits 77 (skipped)
# where it may not make one.
#
# usage: session_spares_strangers.sh KAKERU kakeru_probe
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=$here/$(basename "${BASH_SOURCE[0]}")

# The session, run by the test below: its X server, and a process of its own
# that ends at once. It says both, then waits for the word to end.
if [ "${1:-}" = --session ]; then
  folder=$2
  shift 2
  source "$here/xvfb_session.sh"
  session_begin "$@"
  starts_group quick true
  session_pids+=($quick)
  wait "$quick"
  echo "$quick $xvfb_pid" >"$folder/session.tmp"
  mv "$folder/session.tmp" "$folder/session"
  polls_until 120 test -e "$folder/end" || fail "the test never said to end"
  exit 0
fi

if [ -z "${KAKERU_OWN_PID_NAMESPACE:-}" ]; then
  if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
    echo "SKIP: no PID namespace of its own may be made here" >&2
    exit 77
  fi
  KAKERU_OWN_PID_NAMESPACE=1 exec unshare --pid --fork --mount-proc bash "$script" "$@"
fi

source "$here/../testing/poll.sh"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

starts_group session bash "$script" --session "$folder" "$@"
polls_until --while-runs "$session" 120 test -e "$folder/session" || fail "the session did not start"
read -r quick xvfb <"$folder/session"

starts_group bystander sleep 600
# The session is held meanwhile, so that the next PID is the stranger's.
signals_group STOP "$session"
for _ in 1 2 3 4 5; do
  echo $((quick - 1)) >/proc/sys/kernel/ns_last_pid
  starts_group stranger sleep 600
  [ "$stranger" != "$quick" ] || break
  ends_group "$stranger" 10
done
signals_group CONT "$session"
[ "$stranger" = "$quick" ] || fail "no process could be given the PID $quick (got $stranger)"
echo "the session's process $quick has ended; a stranger has its PID now"

touch "$folder/end"
status=0
wait "$session" || status=$?
[ $status -eq 0 ] || fail "the session ended with status $status"

process_runs "$bystander" || fail "the session's end ended a process started beside it"
process_runs "$stranger" || fail "the session's end ended a stranger given the PID of its own process that had ended"
process_runs "$xvfb" && fail "the session's X server still runs after its end"
ends_group "$stranger" 10
ends_group "$bystander" 10
echo "PASS: the session's end left a process beside it and one with a PID it had used alone, and ended its own"
