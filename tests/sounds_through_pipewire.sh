#!/usr/bin/env bash
# Plays one whole game of the built KAKERU with real key events through a
# private PipeWire session, as on a desktop, and records what reaches the
# sink. The recording must hold the right-answer sound for each right answer
# and the wrong-answer sound for each wrong answer and the time-out, in the
# order played, whole up to where the next sound cuts it off, and with no
# clipping. The short gaps a starved server makes on a busy machine are
# reported; a gap longer than three device periods (70 ms), gaps over a
# quarter of a sound, or more than 20 ms missing at a sound's end (cut short
# by an early close, or silence slipped in before the sound that cuts it
# off) fail, as does a sound missing or out of place (kakeru_heard_sounds
# holds the rule). Some answers come while the sound before still plays, and
# one after a long quiet, when the device has been closed.
#
# Then, on the result screen: the stream stops within a few seconds (corked
# or gone), and KAKERU uses no CPU at all for 10 s.
#
# usage: sounds_through_pipewire.sh KAKERU kakeru_probe kakeru_heard_sounds SOUNDS_DIR DRIVER
# Set KAKERU_RECORDINGS to a folder to keep the recording (DRIVER.raw).
#   DRIVER: the SDL audio driver, pulseaudio or pipewire
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/xvfb_session.sh"
source "$here/../testing/pipewire_session.sh"

readonly heard_sounds=$3 sounds=$4 driver=$5
# A stream left running is corked or gone this long after its sound.
readonly stream_stops_seconds=10
readonly idle_seconds=10

session_begin "$1" "$2"
trap 'pipewire_end; session_end' EXIT
pipewire_begin "$work/runtime"
export SDL_AUDIODRIVER=$driver

# What is played, and when, in seconds after the Space: R a right answer,
# W a wrong one. Each comes at least a second after the one before, so the
# sound before is heard to its end, except where it comes 0.3 s after and
# cuts it off. The 7 s quiet holds one time-out (T), at the fifth tick after
# the answer before, and closes the device. The last answer comes less than
# four ticks before the end of the game, so no time-out follows it.
readonly plan=(
  "0.5 R" "1.7 R" "2.9 W" "3.2 R" "4.4 R" "4.7 R" "5.9 W" "T"
  "12.9 R" "14.1 W" "15.3 R" "16.5 W" "17.7 R" "18.9 R" "20.1 W" "21.3 R"
  "22.5 R" "23.7 W" "24.9 R" "26.1 R" "27.0 W"
)

# thread_cpu_ns PID: "TID NAME NANOSECONDS" for each thread, its time on a CPU.
thread_cpu_ns() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(tr ' ' _ <"$task/comm") $(cut -d' ' -f1 "$task/schedstat")"
  done
}

# threads_woken BEFORE AFTER: the threads whose time grew, and by how much.
threads_woken() {
  join <(sort <<<"$1") <(sort <<<"$2") |
    awk '$5 != $3 { printf "  thread %s (%s) ran %.3f ms\n", $1, $2, ($5 - $3) / 1e6 }'
}

kakeru_start
waits_for title 10 || fail "the title screen did not show"
mapfile -t answers < <("$probe" answers ${#plan[@]})

recording=$work/sink.raw
sink_record "$recording"
kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
started=$(now_ms)
expected='' right=0 question=0
for step in "${plan[@]}"; do
  read -r at kind <<<"$step"
  if [ "$at" = T ]; then
    expected+=2
    question=$((question + 1))
    continue
  fi
  # Sleeps pace the player; nothing is checked by them.
  due=$((started + 10#${at/./} * 100))
  while [ "$(now_ms)" -lt $due ]; do sleep 0.01; done
  answer=${answers[$question]}
  if [ "$kind" = R ]; then
    expected+=1 right=$((right + 1))
  else
    answer=$(printf '%02d' $(((10#$answer + 1) % 100)))
    expected+=2
  fi
  kakeru_type 0 "$answer" >/dev/null || fail "the window did not answer the keys of $step"
  question=$((question + 1))
done
last_answer_ms=$(($(now_ms) - started))
[ $last_answer_ms -lt 28500 ] || fail "the machine is too slow to play the plan: last answer at $last_answer_ms ms"

waits_for "result:$right" 60 || fail "no result screen with $right correct answers"
# The last sound has played out long before the result shows.
sink_record_stop
[ -n "${KAKERU_RECORDINGS:-}" ] && cp "$recording" "$KAKERU_RECORDINGS/$driver.raw"

echo "$driver: expected the sounds $expected"
status=0
"$heard_sounds" "$recording" "$sounds/WAVE01.wav" "$sounds/WAVE02.wav" "$expected" || status=$?
# The sanitized build is held to the same rule: the short gaps a starved
# server makes pass either way, and SDL's and the server's threads, which
# feed the sink, run at the same speed in both builds.
[ $status -eq 0 ] || fail "the recording does not hold the sounds played ($driver)"

# The idle: no stream runs while nothing sounds.
deadline=$((SECONDS + stream_stops_seconds))
until [ "$(stream_state)" != running ]; do
  [ $SECONDS -lt $deadline ] || fail "the stream still runs $stream_stops_seconds s after the last sound: $(sink_inputs)"
  sleep 0.1
done
echo "the stream is $(stream_state) on the result screen"
threads_before=$(thread_cpu_ns "$kakeru_pid")
before=$(process_ticks "$kakeru_pid") server_before=$(server_ticks)
sleep $idle_seconds
used=$(($(process_ticks "$kakeru_pid") - before)) server_used=$(($(server_ticks) - server_before))
echo "on the result screen KAKERU used $used CPU ticks in $idle_seconds s, the server $server_used"
# Which of KAKERU's threads woke, to the nanosecond: a tick is counted when
# the process' total crosses one, so even a short wake-up can show as one.
threads_woken "$threads_before" "$(thread_cpu_ns "$kakeru_pid")"
[ "$(stream_state)" != running ] || fail "a stream runs again on the result screen: $(sink_inputs)"
[ "$used" -eq 0 ] || fail "KAKERU used $used CPU ticks in $idle_seconds s on the result screen"

kakeru_closes_cleanly
echo "PASS: $driver: the sounds of a whole game heard in order, and a quiet idle"
