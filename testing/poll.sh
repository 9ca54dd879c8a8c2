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
# A deadline is there for a hang only: on two busy cores what is waited for
# may come seconds late, so every wait polls until a deadline, never sleeps a
# fixed time and looks once.

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

process_runs() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The state follows the name, which is in parentheses and may hold spaces.
  stat=${stat##*) }
  case ${stat%% *} in Z | X) return 1 ;; esac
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
  kill -KILL "$2" 2>/dev/null || true
  return 1
}

# not COMMAND...: succeeds when COMMAND fails, for polls_until.
not() {
  ! "$@"
}

