#!/usr/bin/env bash
# SIGTERM and SIGINT (Ctrl+C) end KAKERU within a second, with the status of
# a program ended by that signal (128 + its number), at three moments:
#   title    on the title screen, before any sound
#   playing  while a sound plays: the disk driver's audio thread is live and
#            waits a second between buffers, so the sound lasts for minutes
#   played   after a sound has been heard to its end on the dummy driver
#
# usage: ends_on_signal.sh KAKERU kakeru_probe TERM|INT title|playing|played
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly signal=$3 moment=$4
readonly limit_ms=1000
# Longer than either sound.
readonly sound_seconds=2

session_begin "$1" "$2"
if [ "$moment" = playing ]; then
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/heard.raw SDL_DISKAUDIODELAY=1000
fi

kakeru_start
waits_for title 10 || fail "the title screen did not show"
case $moment in
  title) ;;
  playing | played)
    kakeru_type 0 " $(answer_keys 1)" >/dev/null || fail "the window did not answer the keys" ;;&
  playing) kakeru_audio_thread_runs || fail "no audio thread runs" ;;
  played) sleep $sound_seconds ;;
  *) fail "unknown moment $moment" ;;
esac

kakeru_alive || fail "KAKERU ended before the signal"
sent=$(now_ms)
kill -s "$signal" "$kakeru_pid"
kakeru_stops_within 10
took_ms=$(($(now_ms) - sent))
expected=$((128 + $(kill -l "$signal")))
echo "SIG$signal at $moment: KAKERU ended after $took_ms ms with status $kakeru_status"
[ "$kakeru_status" -ne 137 ] || fail "KAKERU did not end on SIG$signal; killed after 10 s"
[ "$kakeru_status" -eq "$expected" ] || fail "status $kakeru_status, not $expected"
[ "$took_ms" -lt $limit_ms ] || fail "KAKERU took $took_ms ms to end"
echo "PASS: SIG$signal ends KAKERU at $moment"
