# Sourced by the end-to-end tests: a private Xvfb, the built KAKERU started
# on it, and the ways to play it and look at it. Needs no sound card.
#
#   session_begin KAKERU kakeru_probe   before anything else
#   kakeru_alone FOLDER                 runs a copy of KAKERU without libchime
#   kakeru_start [DIR]                  starts KAKERU, in DIR if given, and
#                                       waits for its window
#   kakeru_type RATE KEYS               types KEYS (digits, ' ' for Space)
#   waits_for SCREEN SECONDS            polls until the window shows SCREEN
#   polls_until SECONDS COMMAND...      polls until COMMAND succeeds
#   kakeru_stops_within SECONDS         waits for KAKERU's end; its status is
#                                       left in kakeru_status
#   fail MESSAGE                        says why, with KAKERU's output; exit 1
#
# Nothing here looks only once for what KAKERU does in answer to a key or a
# signal: on two busy cores it may come seconds late. Every wait polls until
# a deadline that only a hung program misses.
#
# KAKERU's output goes to $work/kakeru.log. The sound goes to SDL's dummy
# driver unless the test sets SDL_AUDIODRIVER otherwise before kakeru_start.
# Set KAKERU_SCREENSHOTS to a folder to keep the pictures `shoot` takes.
# KAKERU_SANITIZED (1 or 0) says whether KAKERU was built with the
# sanitizers; ctest sets it from the build.

source "$(dirname "${BASH_SOURCE[0]}")/../testing/xvfb.sh"

session_pids=()
session_end() {
  local pid
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/kakeru.log" ] && sed 's/^/  KAKERU: /' "$work/kakeru.log" >&2
  exit 1
}

session_begin() {
  kakeru=$1
  probe=$2
  work=$(mktemp -d)
  trap session_end EXIT
  local started=0
  xvfb_start "$work" 800x600x24 || started=$?
  session_pids+=($xvfb_pid)
  [ $started -eq 0 ] || fail "no X server for the test"
  # The window is found by its Japanese title. Under a C locale Qt writes
  # WM_NAME as plain STRING and xdotool no longer matches it; C.UTF-8 is
  # always there on Debian, whatever locale the machine was set up with.
  export LC_ALL=C.UTF-8
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$work"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  export SDL_AUDIODRIVER=dummy
}

# Started as from a terminal: a background job of a script would otherwise
# inherit SIGINT ignored.
kakeru_start() {
  local folder=${1:-.}
  (cd "$folder" && exec env --default-signal=INT "$kakeru") >"$work/kakeru.log" 2>&1 &
  kakeru_pid=$!
  session_pids+=($kakeru_pid)
  local caption found
  caption=$("$probe" caption)
  # Captured whole: `| head -1` could cut xdotool off and, under pipefail,
  # fail a search that found the window.
  found=$(timeout 60 xdotool search --sync --onlyvisible --all --pid "$kakeru_pid" \
            --name "^${caption}\$") || fail "no visible KAKERU window"
  window=${found%%$'\n'*}
  [ -n "$window" ] || fail "no visible KAKERU window"
  # There is no window manager to give it the focus.
  xdotool windowfocus --sync "$window"
}

# kakeru_alone FOLDER: from now on KAKERU is a copy of the program alone in
# FOLDER/bin, with no libchime beside it or in FOLDER/lib. Exits with 77
# (skipped) if the system's library path has a libchime of its own.
kakeru_alone() {
  # grep reads all of ldconfig's list: with -q it would stop at the match,
  # and ldconfig, cut off, would fail the pipe and hide the library.
  if ldconfig -p | grep 'libchime\.so' >/dev/null; then
    echo "SKIP: a libchime.so is installed on this system's library path" >&2
    exit 77
  fi
  unset LD_LIBRARY_PATH
  mkdir -p "$1/bin"
  cp "$kakeru" "$1/bin/KAKERU"
  kakeru=$1/bin/KAKERU
}

kakeru_type() {
  printf '%s' "$2" | "$probe" type "$window" "$1"
}

# answer_keys COUNT [FROM]: the keys that answer COUNT questions right, after
# the first FROM questions of the run.
answer_keys() {
  "$probe" answers "$@" | tr -d '\n'
}

waits_for() {
  polls_until "$2" "$probe" shows "$window" "$1" 2>/dev/null ||
    { kakeru_alive || fail "KAKERU ended while waiting for the $1 screen"; return 1; }
}

# polls_until SECONDS COMMAND...: runs COMMAND until it succeeds (status 0)
# or until SECONDS have passed or KAKERU has ended (status 1).
polls_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] && kakeru_alive || return 1
    sleep 0.1
  done
}

shoot() {
  [ -n "${KAKERU_SCREENSHOTS:-}" ] && "$probe" grab "$window" "$KAKERU_SCREENSHOTS/$1.png"
  return 0
}

kakeru_alive() {
  kill -0 "$kakeru_pid" 2>/dev/null
}

# Whether KAKERU was built with AddressSanitizer, whose allocator keeps
# memory of its own, so RSS tells nothing about leaks; its leak check at a
# clean exit does instead. The build says so: a look at the program's
# libraries could answer wrongly.
kakeru_sanitized() {
  case ${KAKERU_SANITIZED:-} in
    1) return 0 ;;
    0) return 1 ;;
    *) fail "KAKERU_SANITIZED is '${KAKERU_SANITIZED:-}', not 1 or 0 (ctest sets it from the build)" ;;
  esac
}

# checks_rss_growth FROM_KIB TO_KIB LIMIT_KIB WHAT: fails if RSS grew by
# LIMIT_KIB or more, unless KAKERU is sanitized.
checks_rss_growth() {
  local growth=$(($2 - $1))
  echo "RSS grew by $growth KiB $4"
  if kakeru_sanitized; then
    echo "(not checked: built with AddressSanitizer, which leak-checks at the exit instead)"
    return 0
  fi
  [ $growth -lt "$3" ] || fail "RSS grew by $growth KiB $4"
}

# Closes the window and expects a clean exit, where the sanitizers would
# report a leak. Their leak check may take seconds on a busy machine; only a
# hang lasts the 30 s.
kakeru_closes_cleanly() {
  "$probe" close "$window"
  kakeru_stops_within 30
  [ "$kakeru_status" -eq 0 ] || fail "KAKERU ended with status $kakeru_status after closing"
}

# VmRSS of KAKERU in KiB.
kakeru_rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$kakeru_pid/status"
}

# Whether SDL's audio thread runs in KAKERU: it names itself SDLAudioP<n>.
kakeru_audio_thread_runs() {
  grep -qs '^SDLAudio' /proc/"$kakeru_pid"/task/*/comm
}

# Waits for SDL's audio thread: the device opens at the first sound, which a
# busy machine may take seconds to reach after the key.
kakeru_audio_thread_starts() {
  polls_until 30 kakeru_audio_thread_runs
}

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# Whether KAKERU still runs: a process that has ended but is not yet waited
# for is a zombie, which kill -0 cannot tell from a live one.
kakeru_runs() {
  local state
  state=$(awk '{ print $3 }' "/proc/$kakeru_pid/stat" 2>/dev/null) && [ "$state" != Z ]
}

# A stuck KAKERU is killed after SECONDS, so its status is then 137; every
# thread's stack is shown first, so that a hang shows where it hangs.
kakeru_stops_within() {
  local deadline=$(($(now_ms) + $1 * 1000))
  while kakeru_runs && [ "$(now_ms)" -lt $deadline ]; do sleep 0.01; done
  if kakeru_runs; then
    echo "KAKERU has not ended within $1 s; its threads:" >&2
    gdb -batch -p "$kakeru_pid" -ex 'thread apply all bt' >&2 2>&1 || true
    kill -KILL "$kakeru_pid"
  fi
  kakeru_status=0
  wait "$kakeru_pid" || kakeru_status=$?
}
