#!/usr/bin/env bash
# When the sound server fails, KAKERU plays a whole game on: each key is
# answered promptly, the result shows, and the window closes cleanly.
#
# usage: pipewire_faults.sh KAKERU kakeru_probe kakeru_heard_sounds SOUNDS_DIR DRIVER CASE
#   DRIVER: the SDL audio driver, pulseaudio or pipewire
#   CASE:
#     no_server     no server runs at the start: the first answers are
#                   silent; once a server is started the next ones are heard,
#                   all but at most the first (a stream's first moments on a
#                   server just started may be lost)
#     server_killed the server is killed in the middle of the game, then
#                   started again: the answers after that are heard again,
#                   all but at most the first (its device still belonged to
#                   the server that died)
#     sink_removed  the sink is taken away while a sound plays
#     slow_link     the session manager stalls for 2.5 s while the device
#                   opens, so its stream starts late: the answer that comes
#                   last before it goes on, and those after, are heard
# Set KAKERU_RECORDINGS to a folder to keep the recordings.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/xvfb_session.sh"
source "$here/../testing/pipewire_session.sh"

readonly heard_sounds=$3 sounds=$4 driver=$5 fault=$6
readonly answered=30
# Generous: a window that keeps up answers a key in a few milliseconds.
readonly prompt_ms=1000

session_begin "$1" "$2"
trap 'pipewire_end; session_end' EXIT
pipewire_prepare "$work/runtime"
[ "$fault" = no_server ] || pipewire_servers_start
export SDL_AUDIODRIVER=$driver
# SDL's drivers leave a few small blocks behind in the client libraries of
# a server that died, which LeakSanitizer can no longer name once SDL has
# unloaded them; KAKERU's own memory is leak-checked by the other cases.
[ "$fault" = server_killed ] && export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

mapfile -t answers < <("$probe" answers $answered)
question=0
slowest_ms=0
# answer COUNT: answers the next COUNT questions right, a second apart, so
# that each sound is heard to its end; keeps the slowest key's time.
answer() {
  local i typing ms
  for ((i = 0; i < $1; i++)); do
    typing=$(kakeru_type 0 "${answers[$question]}") || {
      kakeru_runs || fail "KAKERU ended at answer $((question + 1))"
      fail "the window stopped answering keys: $typing"
    }
    ms=$(sed -n 's/.*slowest answer \([0-9]*\).*/\1/p' <<<"$typing")
    [ "$ms" -le $slowest_ms ] || slowest_ms=$ms
    question=$((question + 1))
    sleep 1
  done
}

# answering_while COMMAND...: runs COMMAND (a server start, which may take
# seconds on a busy machine) while the next questions are answered right, a
# second apart, so that none of them times out meanwhile and the answers
# stay in step with the game.
answering_while() {
  local progress=$work/answered_meanwhile stop=$work/stop_answering
  rm -f "$stop"
  echo "$question $slowest_ms" >"$progress"
  (
    local i=$question typing ms slowest=$slowest_ms
    until [ -e "$stop" ]; do
      typing=$(kakeru_type 0 "${answers[$i]}") || exit 1
      ms=$(sed -n 's/.*slowest answer \([0-9]*\).*/\1/p' <<<"$typing")
      [ "$ms" -le $slowest ] || slowest=$ms
      i=$((i + 1))
      echo "$i $slowest" >"$progress"
      sleep 1
    done
  ) &
  local answering=$!
  # Ended with the session if COMMAND fails the test.
  session_pids+=($answering)
  "$@"
  touch "$stop"
  wait $answering || { kakeru_runs || fail "KAKERU ended while the server started"; fail "the window stopped answering keys while the server started"; }
  read -r question slowest_ms <"$progress"
}

# heard_after PATTERN COUNT [COMMAND...]: answers COUNT questions while
# recording the sink; the sounds heard must match PATTERN, which is checked
# once the game is over (check_what_was_heard): searching a recording takes
# seconds in a sanitized build, and a question would time out meanwhile.
# COMMAND, if given, runs once the recording runs, before the answers.
# On a loaded machine the first moments of a stream, just opened, are
# sometimes lost, so the patterns let one sound go unfound; the order of
# the sounds is checked strictly by sounds_through_pipewire.sh.
recordings=()
heard_after() {
  local recording=$work/sink$question.raw
  sink_record "$recording"
  "${@:3}"
  answer "$2"
  sink_record_stop
  [ -n "${KAKERU_RECORDINGS:-}" ] && cp "$recording" "$KAKERU_RECORDINGS/${driver}_${fault}_$question.raw"
  recordings+=("$1 $2 $recording")
}

check_what_was_heard() {
  local pattern count recording heard status entry
  for entry in "${recordings[@]}"; do
    read -r pattern count recording <<<"$entry"
    # Only which sounds came through counts here: a stream's first moments
    # on a server just started may be cut short.
    status=0
    heard=$("$heard_sounds" "$recording" "$sounds/WAVE01.wav" "$sounds/WAVE02.wav") || status=$?
    # 3: dropouts only.
    [ $status -le 1 ] || [ $status -eq 3 ] || fail "the recording could not be read: $(tail -n 3 "$(pipewire_log parec)" 2>/dev/null)"
    heard=$(sed -n 's/^heard .*: *//p' <<<"$heard")
    echo "$driver $fault: heard '$heard' for $count right answers"
    [[ $heard =~ ^$pattern$ ]] || fail "heard '$heard' for $count right answers, not $pattern"
  done
}

# hold_for SECONDS: holds the session manager, and lets it go on after
# SECONDS while the test goes on.
hold_for() {
  session_manager_hold
  (sleep "$1" && session_manager_release) &
  pipewire_pids+=($!)
}

kakeru_start
waits_for title 10 || fail "the title screen did not show"
kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
case $fault in
  no_server)
    answer 3
    answering_while pipewire_servers_start
    heard_after '1{2,3}' 3 ;;
  server_killed)
    heard_after '1{2,3}' 3
    pipewire_kill
    answer 2
    answering_while pipewire_restart
    heard_after '1{2,3}' 3 ;;
  slow_link)
    # The device closes after a quiet and opens for the next sound.
    heard_after '1{2,3}' 3
    sleep 2
    heard_after '1{2,5}' 5 hold_for 3.5 ;;
  sink_removed)
    answer 2
    kakeru_type 0 "${answers[$question]}" >/dev/null
    question=$((question + 1))
    sink_remove
    answer 3 ;;
  *) fail "unknown case $fault" ;;
esac
echo "$driver $fault: the slowest key took $slowest_ms ms"
[ "$slowest_ms" -lt $prompt_ms ] || fail "a key took $slowest_ms ms to be answered"

waits_for "result:$question" 60 || fail "no result screen with $question correct answers"
check_what_was_heard
kakeru_type 0 " " >/dev/null
waits_for title 10 || fail "Space on the result screen did not lead back to the title"
kakeru_closes_cleanly
echo "PASS: $driver $fault: a whole game played on"
