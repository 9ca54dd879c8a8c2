# The session core of the end-to-end tests: the built KAKERU started on a
# display server of the test's own, waited for, looked at and ended. It is
# not sourced alone but through the file of a platform, which defines the
# hooks below and then sources this one:
#
#   tests/xvfb_session.sh              X11, on a private Xvfb
#   tests/wayland/wayland_session.sh   Wayland, natively under a private
#                                      headless sway
#
# A test sources one of them, or picks one by name (see
# tests/plays_a_whole_game.sh), and then has:
#
#   session_begin KAKERU kakeru_probe [PLATFORM ARGS...]
#                               before anything else: a scratch folder $work,
#                               removed at the exit, and the display server
#   kakeru_start [DIR]          starts KAKERU (in DIR if given) and waits for
#                               its window
#   kakeru_presses WORD...      presses keys by name, one word a key or a
#                               chord: "5", "56" (two keys), "space",
#                               "shift+5", "KP_5", "Num_Lock", "alt+h", "Return"
#   kakeru_shows_its_title [DIR]
#                               kakeru_start, then waits for the title screen
#   kakeru_returns_to_title     Space on the result screen, and the title
#   sound_goes_to_disk [DELAY_MS]
#                               SDL's disk driver writes what KAKERU plays to
#                               $heard, in real time, or with DELAY_MS between
#                               buffers (a sound then lasts for minutes)
#   waits_for SCREEN SECONDS    polls until the window shows SCREEN (see
#                               kakeru_probe matches); the probe's words are
#                               left in matched. Fails the test if KAKERU ends
#   shoot NAME [BOX]            keeps a picture in $KAKERU_SCREENSHOTS, if set
#   answer_keys COUNT [FROM]    the digits that answer COUNT questions right,
#                               after the first FROM of the run
#   kakeru_runs                 whether KAKERU still runs (a zombie does not)
#   kakeru_stops_within SECONDS waits for KAKERU's end and leaves its status
#                               in kakeru_status; one that hangs is shown (the
#                               stacks of its threads) and killed, status 137
#   kakeru_closes_cleanly       closes the window as its close box does and
#                               expects status 0 within 30 s
#   kakeru_alone FOLDER         from then on, a copy of KAKERU with no
#                               libchime anywhere it looks
#   kakeru_rss_kib, checks_rss_growth, kakeru_sanitized,
#   kakeru_audio_thread_starts  memory and threads, from /proc
#   fail MESSAGE                says why, with KAKERU's output; exit 1
#   session_pids+=(GROUP)       a process group of the test's (see starts_group),
#                               ended with the session
#
# and, from testing/poll.sh, polls_until, process_runs, now_ms, starts_group
# and signals_group.
#
# The hooks a platform defines (each is called by the core only):
#
#   platform_begin ARGS...      starts the server and exports what KAKERU
#                               needs to reach it (QT_QPA_PLATFORM, ...) and
#                               XDG_RUNTIME_DIR; may set kakeru_env, words
#                               for `env` in front of KAKERU
#   platform_window_appears     waits for KAKERU's window, or fails
#   platform_screen_shows SCREEN
#                               whether the window shows SCREEN now; sets
#                               matched from the probe's words
#   platform_grab FILE [BOX]    saves the window (or BOX) as a picture
#   platform_close              asks the window to close, as its close box does
#   kakeru_presses WORD...      as above
#
# Nothing here looks only once for what KAKERU does in answer to a key or a
# signal: on two busy cores it may come seconds late. Every wait polls until
# a deadline that only a hung program misses.
#
# KAKERU's output goes to $work/kakeru.log. The sound goes to SDL's dummy
# driver unless the test sets SDL_AUDIODRIVER otherwise before kakeru_start.
# KAKERU_SANITIZED (1 or 0) says whether KAKERU was built with the
# sanitizers; ctest sets it from the build.

source "$(dirname "${BASH_SOURCE[0]}")/../testing/poll.sh"

readonly session_hooks=(platform_begin platform_window_appears platform_screen_shows platform_grab
                        platform_close kakeru_presses)
# Closing waits for the sanitizers' leak check, which may take seconds on a
# busy machine; only a hang lasts this long.
readonly close_seconds=30

session_pids=()
kakeru_env=()
session_end() {
  local group
  for group in "${session_pids[@]}"; do signals_group TERM "$group" || true; done
  # One that does not end on the signal (a hang on the way out) is shown and
  # killed, so that the test ends rather than waiting for it for ever.
  for group in "${session_pids[@]}"; do process_ends_within $close_seconds "$group" || true; done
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
  shift 2
  work=$(mktemp -d)
  at_exit session_end
  local hook
  for hook in "${session_hooks[@]}"; do
    declare -F "$hook" >/dev/null || fail "the platform defines no $hook"
  done
  kakeru_caption=$("$probe" caption) || fail "the probe gives no caption"
  # The window is found by its Japanese title. Under a C locale Qt writes
  # WM_NAME as plain STRING and xdotool no longer matches it; C.UTF-8 is
  # always there on Debian, whatever locale the machine was set up with.
  export LC_ALL=C.UTF-8
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
  export SDL_AUDIODRIVER=dummy
  platform_begin "$@"
}

# Started as from a terminal, with SIGINT's default action.
kakeru_start() {
  local folder=${1:-.}
  starts_group kakeru_pid env -C "$folder" --default-signal=INT "${kakeru_env[@]}" "$kakeru" >"$work/kakeru.log" 2>&1
  session_pids+=($kakeru_pid)
  platform_window_appears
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

kakeru_shows_its_title() {
  kakeru_start "$@"
  waits_for title 30 || fail "the title screen did not show"
}

kakeru_returns_to_title() {
  kakeru_presses space
  waits_for title 30 || fail "Space on the result screen did not lead back to the title"
}

sound_goes_to_disk() {
  heard=$work/heard.raw
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$heard
  [ -z "${1:-}" ] || export SDL_DISKAUDIODELAY=$1
}

answer_keys() {
  "$probe" answers "$@" | tr -d '\n'
}

# Each look renders the screens expected on paper, a few of them for a game:
# looked at five times a second, they leave the cores to KAKERU.
waits_for() {
  polls_until --while-runs "$kakeru_pid" --every 0.2 "$2" platform_screen_shows "$1" ||
    { kakeru_runs || fail "KAKERU ended while waiting for the $1 screen"; return 1; }
}

shoot() {
  [ -n "${KAKERU_SCREENSHOTS:-}" ] && platform_grab "$KAKERU_SCREENSHOTS/$1.png" "${2:-}"
  return 0
}

kakeru_runs() {
  process_runs "$kakeru_pid"
}

kakeru_stops_within() {
  process_ends_within "$1" "$kakeru_pid" KAKERU || true
  kakeru_status=0
  wait "$kakeru_pid" || kakeru_status=$?
}

kakeru_closes_cleanly() {
  platform_close
  kakeru_stops_within $close_seconds
  [ "$kakeru_status" -eq 0 ] || fail "KAKERU ended with status $kakeru_status after closing"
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
  polls_until --while-runs "$kakeru_pid" 30 kakeru_audio_thread_runs
}

