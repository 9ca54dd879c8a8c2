#!/usr/bin/env bash
# Plays one whole game of the built KAKERU with real key events through a
# private sound server, as on a desktop, and records what reaches the sink.
# The recording must hold the right-answer sound for each right answer and
# the wrong-answer sound for each wrong answer and the time-out, in the
# order played, each whole up to where the next sound cuts it off, with no
# dropout and no clipping (kakeru_heard_sounds holds the rule). Some
# answers come while the sound before still plays, and one after a long
# quiet, when the device has been closed. The plan is the probe's
# (sound_plan).
#
# With HOLD_MS, KAKERU is stopped for that long every 0.3 s all game long,
# as a busy desktop holds a program, and must still sound without a
# dropout. A machine that stalls the test's own holder longer than that is
# busier than the test means: its dropouts are reported, not judged.
#
# KAKERU's stream carries its name (and, through PipeWire, the game's
# role); on the default path it is SDL's PipeWire driver's own.
#
# Then, on the result screen: the stream stops within a few seconds (corked
# or gone), and KAKERU uses no CPU at all for 10 s.
#
# usage: sounds_through_pipewire.sh KAKERU kakeru_probe kakeru_heard_sounds SOUNDS_DIR PATH HOLD_MS
#   PATH: the way the sound takes, as heard_game.sh names them
# Set KAKERU_RECORDINGS to a folder to keep the recording (PATH_HOLD_MS.raw).
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/heard_game.sh"

readonly hold=$6
# A stream left running is corked or gone this long after its sound.
readonly stream_stops_seconds=10
readonly idle_seconds=10

heard_begin "$1" "$2" "$3" "$4" "$5"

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
plan=$("$probe" sound_plan)
read -r _ expected _ right <<<"$(tail -n 1 <<<"$plan")"

recording=$work/sink.raw
sink_record "$recording"
holding_begin "$hold"
stream_listing_into "$work/stream"
kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
started=$(now_ms)
while read -r at digits; do
  # Sleeps pace the player; nothing is checked by them.
  while [ "$(now_ms)" -lt $((started + at)) ]; do sleep 0.01; done
  kakeru_type 0 "$digits" >/dev/null || fail "the window did not answer the keys $digits at $at ms"
done < <(head -n -1 <<<"$plan")
last_answer_ms=$(($(now_ms) - started))
[ $last_answer_ms -lt 28500 ] || fail "the machine is too slow to play the plan: last answer at $last_answer_ms ms"

waits_for "result:$right" 60 || fail "no result screen with $right correct answers"
holding_end
# The last sound has played out long before the result shows.
sink_record_stop
[ -n "${KAKERU_RECORDINGS:-}" ] && cp "$recording" "$KAKERU_RECORDINGS/${sound_path}_$hold.raw"

echo "$sound_path, held $hold ms every 0.3 s: expected the sounds $expected"
judge_sounds "$recording" "$expected"

[ -s "$work/stream" ] || fail "no stream of KAKERU's showed while it sounded: $(sink_inputs)"
grep -E 'application.name|media.role|client.api|media.name' "$work/stream" | sed 's/^\s*/  /'
case $sound_path in
  pipewire | default)
    grep -q 'media.role = "game"' "$work/stream" || fail "KAKERU's stream carries no role game" ;;
esac
if [ "$sound_path" = default ]; then
  grep -q 'client.api = "pipewire-pulse"' "$work/stream" && fail "the default path went through pipewire-pulse"
fi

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
echo "PASS: $sound_path, held $hold ms: the sounds of a whole game heard whole and in order, and a quiet idle"
