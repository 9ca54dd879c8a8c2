#!/usr/bin/env bash
# With no sound to be had, KAKERU still plays a whole game: five questions are
# answered key by key, each key answered promptly also around the first
# sound, the rest time out, and the result of five correct answers shows.
#
# usage: plays_on_without_sound.sh KAKERU kakeru_probe CASE [LIBRARY]
#   no_library     a copy of KAKERU alone, no libchime anywhere it looks
#   no_entry       LIBRARY, a libchime without P_PlayWave, beside the copy
#   no_device      libchime there, SDL left to find a device, and none to find
#   unknown_driver libchime there, SDL_AUDIODRIVER naming no driver
#   device_fails   libchime there, the device fails to open
# A missing library or entry must be reported once on stderr, naming the
# file, and nothing must be heard after.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

readonly fault=$3
readonly answered=5
# A hang bound, generous for a busy machine: a window that keeps up answers a
# key in a few milliseconds, and the slowest answer is printed. A first sound
# that blocks the window for seconds (a device that hangs on opening) fails.
readonly prompt_ms=5000

session_begin "$1" "$2"
case $fault in
  no_library | no_entry)
    kakeru_alone "$work/alone"
    [ "$fault" = no_entry ] && cp "$4" "$work/alone/bin/libchime.so"
    # What a disk "device" hears; nothing may come out when there is no library.
    sound_goes_to_disk ;;
  no_device)
    # As on a machine with no sound card, whatever this one has: no sound
    # server to reach and no ALSA device configured.
    unset SDL_AUDIODRIVER
    export PULSE_SERVER=unix:/nonexistent PIPEWIRE_REMOTE=/nonexistent
    : >"$work/asound.conf"
    export ALSA_CONFIG_PATH=$work/asound.conf ;;
  unknown_driver) export SDL_AUDIODRIVER=nonexistent ;;
  device_fails) export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/folder/heard.raw ;;
  *) fail "unknown case $fault" ;;
esac

kakeru_shows_its_title
# The first sound is asked for at the second digit.
kakeru_answers $answered
echo "$fault: $typing"
[ "$slowest_ms" -lt $prompt_ms ] || fail "a key took $slowest_ms ms to be answered"

# The questions left time out, each with the wrong-answer sound.
waits_for "result:$answered" 60 || fail "no result screen with $answered correct answers"
kakeru_returns_to_title
kakeru_runs || fail "KAKERU did not survive the game"

messages=$(grep -c '^KAKERU:' "$work/kakeru.log" || true)
case $fault in
  no_library | no_entry)
    [ "$messages" -eq 1 ] || fail "$messages messages from KAKERU, not one"
    [ "$(grep -c 'libchime\.so' "$work/kakeru.log")" -eq 1 ] || fail "the message does not name libchime.so"
    if [ "$fault" = no_entry ]; then
      grep -q "^KAKERU:.*P_PlayWave" "$work/kakeru.log" || fail "the message does not name P_PlayWave"
    fi
    [ ! -e "$heard" ] || fail "something was played"
    echo "the one message: $(cat "$work/kakeru.log")" ;;
  *)
    [ "$messages" -eq 0 ] || fail "KAKERU complained although libchime was there" ;;
esac
echo "PASS: $fault: a whole game played on without sound"
