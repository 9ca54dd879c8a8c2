#!/usr/bin/env bash
# SIGTERM and SIGINT (Ctrl+C) end KAKERU, with the status of a program
# ended by that signal (128 + its number), at three moments:
#   title    on the title screen, before any sound
#   playing  while a sound plays: the disk driver's audio thread is live and
#            waits a second between buffers, so the sound lasts for minutes
#   played   after a sound has been heard to its end, with the device still
#            open (the disk driver at its own pace)
# How long the exit took is printed; the test fails on a hang only, as a busy
# machine can delay even a sound exit by seconds.
#
# usage: ends_on_signal.sh KAKERU kakeru_probe TERM|INT title|playing|played
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly signal=$3 moment=$4
readonly hang_seconds=30
# Longer than either sound: 1 s of 11025 Hz 16-bit mono samples.
readonly sound_bytes=22050

session_begin "$1" "$2"
case $moment in
  playing) sound_goes_to_disk 1000 ;;
  played) sound_goes_to_disk ;;
esac

# heard_whole_sound: the device has written more than either sound lasts.
heard_whole_sound() {
  [ "$(stat -c %s "$heard" 2>/dev/null || echo 0)" -ge $sound_bytes ]
}

kakeru_shows_its_title
case $moment in
  title) ;;
  playing | played) kakeru_answers 1 ;;&
  playing) kakeru_audio_thread_starts || fail "no audio thread runs" ;;
  played) polls_until --while-runs "$kakeru_pid" 30 heard_whole_sound || fail "the sound was not heard to its end" ;;
  *) fail "unknown moment $moment" ;;
esac

kakeru_runs || fail "KAKERU ended before the signal"
sent=$(now_ms)
signals_group "$signal" "$kakeru_pid"
kakeru_stops_within $hang_seconds
took_ms=$(($(now_ms) - sent))
expected=$((128 + $(kill -l "$signal")))
echo "SIG$signal at $moment: KAKERU ended after $took_ms ms with status $kakeru_status"
[ "$kakeru_status" -ne 137 ] || fail "KAKERU did not end on SIG$signal; killed after $hang_seconds s"
[ "$kakeru_status" -eq "$expected" ] || fail "status $kakeru_status, not $expected"
echo "PASS: SIG$signal ends KAKERU at $moment"
