# Sourced by every script that waits for a program or a server: the one way
# to poll, to tell whether a process still runs, and to end one that hangs.
#
#   polls_until [--while-runs PID] [--every INTERVAL] SECONDS COMMAND...
#                           runs COMMAND every INTERVAL seconds (0.05 if not
#                           given; more for a heavy COMMAND, so that the look
#                           does not slow what it waits for) until it succeeds
#                           (status 0), or until SECONDS have passed, or PID
#                           (if given) has ended (status 1). COMMAND's output
#                           is dropped; a shell function it names runs in this
#                           shell, so the variables it sets stay set.
#   process_runs PID        whether PID still runs: a process that has ended
#                           and is not yet waited for is a zombie, which
#                           `kill -0` cannot tell from a live one
#   process_ends_within SECONDS PID [WHAT]
#                           waits up to SECONDS for PID to end; one that has
#                           not is shown (the stacks of its threads, with gdb
#                           when the machine has it) and killed with SIGKILL;
#                           status 1 then, 0 when it ended by itself. WHAT
#                           names it in the message.
#   now_ms                  milliseconds on the system clock
#
#   starts_group VAR COMMAND...
#                           starts COMMAND (a program or a shell function) in
#                           the background as the leader of a process group
#                           of its own, and leaves its PID, the group's
#                           number, in VAR. Redirections of the call are
#                           COMMAND's.
#   signals_group SIGNAL GROUP
#                           sends SIGNAL to every process of GROUP, a group
#                           that this shell started; status 1 once its leader
#                           has ended, and 2, said on stderr, for any other
#                           number. The one way the harness signals anything.
#   at_exit COMMAND         makes COMMAND the EXIT trap, run to its end even
#                           when the reader of this script's output has gone
#                           (ctest, ended by the same signal as the test):
#                           a write then fails, where SIGPIPE would end the
#                           script half-way through ending its processes
#   ends_group GROUP [SECONDS [WHAT]]
#                           SIGCONT (for one held stopped), then SIGTERM to
#                           GROUP, and process_ends_within SECONDS (30 if not
#                           given) its leader
#
# A PID kept for later may belong to another program by then: pid_max is
# 32768 here, and a parallel build goes through that many in seconds. So the
# harness signals no PID, only the groups it started, and each only while
# its leader still runs (or, ended, has not been waited for): the leader's
# start time, kept from its start, tells it from a later process that was
# given the same number. A process of the group that outlives its leader is
# not signalled.
#
# A deadline is there for a hang only: on two busy cores what is waited for
# may come seconds late, so every wait polls until a deadline, never sleeps a
# fixed time and looks once.

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# process_stat PID: the fields of /proc/PID/stat after the name (which is in
# parentheses and may hold spaces), from the state on, into the array
# process_fields.
process_stat() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -r -a process_fields <<<"${line##*) }"
}

process_runs() {
  local -a process_fields
  process_stat "$1" || return 1
  case ${process_fields[0]} in Z | X) return 1 ;; esac
  # A group's leader that has ended and was waited for may have left its
  # number to another process.
  [ -z "${started_groups[$1]:-}" ] || [ "${process_fields[19]}" = "${started_groups[$1]}" ]
}

# The groups this shell started: the start time of each leader (in clock
# ticks after boot), by its PID.
declare -p started_groups >/dev/null 2>&1 || declare -gA started_groups=()

starts_group() {
  local -n group_of_caller=$1
  shift
  # Job control gives each background job a process group of its own, set
  # before the command runs; only for this start, so that nothing else
  # changes. A job of a script started at a terminal would be stopped if it
  # read from it.
  local monitor=${-//[^m]/}
  set -m
  if [ -t 0 ]; then "$@" </dev/null & else "$@" & fi
  group_of_caller=$!
  [ -n "$monitor" ] || set +m
  local -a process_fields
  # One that has already ended and been waited for is never signalled.
  if process_stat "$group_of_caller"; then
    started_groups[$group_of_caller]=${process_fields[19]}
  else
    started_groups[$group_of_caller]=ended
  fi
}

signals_group() {
  local leader_start=${started_groups[$2]:-}
  if [ -z "$leader_start" ]; then
    echo "not signalled: $2 is no process group that this script started" >&2
    return 2
  fi
  local -a process_fields
  process_stat "$2" && [ "${process_fields[19]}" = "$leader_start" ] || return 1
  kill -s "$1" -- "-$2" 2>/dev/null
}

at_exit() {
  # shellcheck disable=SC2064 # COMMAND is given whole, to run at the exit
  trap "trap '' PIPE; $1" EXIT
}

ends_group() {
  signals_group CONT "$1" || return 0
  signals_group TERM "$1" || return 0
  process_ends_within "${2:-30}" "$1" "${3:-}"
}

polls_until() {
  local watched= interval=0.05
  if [ "$1" = --while-runs ]; then
    watched=$2
    shift 2
  fi
  if [ "$1" = --every ]; then
    interval=$2
    shift 2
  fi
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@" >/dev/null 2>&1; do
    [ -z "$watched" ] || process_runs "$watched" || return 1
    [ "$(now_ms)" -lt $deadline ] || return 1
    sleep "$interval"
  done
}

# process_stacks PID: the stack of each of PID's threads on stderr, when gdb
# is there to take them; it stops the process only while it looks.
process_stacks() {
  if ! command -v gdb >/dev/null; then
    echo "(no gdb on this machine: no stacks of process $1)" >&2
    return 0
  fi
  echo "the threads of process $1 ($(cat "/proc/$1/comm" 2>/dev/null)) before it is killed:" >&2
  timeout 60 gdb -batch -p "$1" -ex 'thread apply all bt' 2>&1 </dev/null | sed 's/^/  gdb: /' >&2 || true
}

process_ends_within() {
  if polls_until "$1" not process_runs "$2"; then
    return 0
  fi
  echo "${3:-process $2} did not end within $1 s" >&2
  process_stacks "$2"
  signals_group KILL "$2" || true
  return 1
}

# not COMMAND...: succeeds when COMMAND fails, for polls_until.
not() {
  ! "$@"
}

