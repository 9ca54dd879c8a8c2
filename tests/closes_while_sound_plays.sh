#!/usr/bin/env bash
# Closing the window, as a window manager's close box does, while a sound
# plays ends KAKERU cleanly: status 0, without hanging, and under the
# sanitizers with no leak or error reported on the way out. How long it took
# is printed.
#
# usage: closes_while_sound_plays.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

# Closing waits for the audio device to stop, about a tenth of a second; only
# a hang takes this long, however busy the machine.
readonly limit_seconds=30

session_begin "$1" "$2"
# The disk driver at its own pace: the sound plays in real time.
sound_goes_to_disk
kakeru_shows_its_title
kakeru_answers 1
kakeru_audio_thread_starts || fail "no audio thread runs"

sent=$(now_ms)
"$probe" close "$window"
kakeru_stops_within $limit_seconds
took_ms=$(($(now_ms) - sent))
echo "KAKERU ended $took_ms ms after the close request, status $kakeru_status"
[ "$kakeru_status" -ne 137 ] || fail "KAKERU did not end within $limit_seconds s of the close request"
[ "$kakeru_status" -eq 0 ] || fail "KAKERU ended with status $kakeru_status"
echo "PASS: closed while a sound played"
