#!/usr/bin/env bash
# Closing the window, as a window manager's close box does, while a sound
# plays ends KAKERU cleanly: status 0, without hanging, and under the
# sanitizers with no leak or error reported on the way out. How long it took
# is printed.
#
# usage: closes_while_sound_plays.sh KAKERU kakeru_probe [CASE]
#   CASE: playing   the sound plays (the default)
#         held      the sound server hangs as the device opens (SDL's disk
#                   driver opening a FIFO that no one reads), the window is
#                   closed, and the server wakes once the window has gone:
#                   the player held up in it goes on while the program ends,
#                   which must not crash it
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

# Closing waits for the audio device to stop, about a tenth of a second; only
# a hang takes this long, however busy the machine.
readonly limit_seconds=30
readonly case=${3:-playing}

# Whether a thread of KAKERU is held in opening a file: a thread blocked in
# a system call shows its number first, and openat's is 257 on x86-64.
kakeru_waits_to_open() {
  grep -qs '^257 ' /proc/"$kakeru_pid"/task/*/syscall
}

kakeru_window_shows() {
  xdotool search --onlyvisible --pid "$kakeru_pid" --name "^${kakeru_caption}\$" >/dev/null
}

session_begin "$1" "$2"
case $case in
  # The disk driver at its own pace: the sound plays in real time.
  playing) sound_goes_to_disk ;;
  held)
    server=$work/server.fifo
    mkfifo "$server"
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$server ;;
  *) fail "unknown case $case" ;;
esac
kakeru_shows_its_title
kakeru_answers 1
case $case in
  playing) kakeru_audio_thread_starts || fail "no audio thread runs" ;;
  held) polls_until --while-runs "$kakeru_pid" 30 kakeru_waits_to_open || fail "the device was never opened" ;;
esac

sent=$(now_ms)
"$probe" close "$window"
if [ "$case" = held ]; then
  polls_until 10 not kakeru_window_shows || fail "the window did not go within 10 s of the close request"
  echo "the window went $(($(now_ms) - sent)) ms after the close request"
  # The server wakes, and is read to the end.
  cat "$server" >/dev/null &
  session_pids+=($!)
fi
kakeru_stops_within $limit_seconds
took_ms=$(($(now_ms) - sent))
echo "KAKERU ended $took_ms ms after the close request, status $kakeru_status"
[ "$kakeru_status" -ne 137 ] || fail "KAKERU did not end within $limit_seconds s of the close request"
[ "$kakeru_status" -eq 0 ] || fail "KAKERU ended with status $kakeru_status"
echo "PASS: closed while a sound played ($case)"
