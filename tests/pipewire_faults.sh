#!/usr/bin/env bash
# When the sound server fails, KAKERU plays a whole game on: each key is
# answered promptly, the clock keeps time, the result shows, and the window
# closes cleanly. Nothing is printed at every answer.
#
# usage: pipewire_faults.sh KAKERU kakeru_probe kakeru_heard_sounds SOUNDS_DIR PATH CASE
#   PATH: the way the sound takes, as heard_game.sh names them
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
#     slow_link     the session manager stalls for 3.5 s while the device
#                   opens, so its stream starts late: the answer that comes
#                   last before it goes on, and those after, are heard
#     pulse_stopped_at_start, pipewire_stopped_at_start
#                   pipewire-pulse, or pipewire itself, hangs (SIGSTOP)
#                   before the first sound; once it goes on, the answers
#                   after are heard, all but at most the first
#     pipewire_stopped_mid_game
#                   pipewire hangs while the device is open, and still
#                   hangs when the game ends and the window is closed
# Set KAKERU_RECORDINGS to a folder to keep the recordings.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/heard_game.sh"

readonly fault=$6
# Generous: a window that keeps up answers a key in a few milliseconds.
readonly prompt_ms=1000
# The game's 30 s, and the time a busy machine takes to show the result.
readonly game_ms=33000
# At most one page from alsa-lib in all, where SDL's own list of drivers
# ends in ALSA with no server to reach.
readonly most_lines=10

if [ "$fault" = no_server ]; then
  heard_begin "$1" "$2" "$3" "$4" "$5" prepare
else
  heard_begin "$1" "$2" "$3" "$4" "$5"
fi
# SDL's drivers leave a few small blocks behind in the client libraries of
# a server that died, which LeakSanitizer can no longer name once SDL has
# unloaded them; KAKERU's own memory is leak-checked by the other cases.
# So does alsa-lib's parsed configuration, kept for the life of the process,
# where the default path ends in ALSA with no server (no_server); and a
# player left behind in a hung server at the end keeps all of SDL's
# (pipewire_stopped_mid_game).
case $fault:$sound_path in
  server_killed:* | no_server:default | pipewire_stopped_mid_game:*)
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ;;
esac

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
  answer_right "$2"
  sink_record_stop
  [ -n "${KAKERU_RECORDINGS:-}" ] && cp "$recording" "$KAKERU_RECORDINGS/${sound_path}_${fault}_$question.raw"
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
    echo "$sound_path $fault: heard '$heard' for $count right answers"
    [[ $heard =~ ^$pattern$ ]] || fail "heard '$heard' for $count right answers, not $pattern"
  done
}

# hold_for SECONDS: holds the session manager, and lets it go on after
# SECONDS while the test goes on.
hold_for() {
  session_manager_hold
  local release
  starts_group release releases_after "$1"
  pipewire_pids+=($release)
}

releases_after() {
  sleep "$1" && session_manager_release
}

kakeru_start
waits_for title 10 || fail "the title screen did not show"
case $fault in
  pulse_stopped_at_start) servers_stop pipewire-pulse ;;
  pipewire_stopped_at_start) servers_stop pipewire ;;
esac
kakeru_type 0 " " >/dev/null || fail "the window did not answer the Space"
started=$(now_ms)
case $fault in
  no_server)
    answer_right 3
    answering_while pipewire_servers_start
    # The last answer given while the server started may sound as the
    # recording starts.
    heard_after '1{2,4}' 3 ;;
  server_killed)
    heard_after '1{2,3}' 3
    pipewire_kill
    answer_right 2
    answering_while pipewire_restart
    # The last answer given while the server restarted may sound as the
    # recording starts.
    heard_after '1{2,4}' 3 ;;
  slow_link)
    # The device closes after a quiet and opens for the next sound.
    heard_after '1{2,3}' 3
    sleep 2
    heard_after '1{2,5}' 5 hold_for 3.5 ;;
  sink_removed)
    answer_right 2
    # The sink goes while the first of these answers sounds.
    answering_while sink_remove
    answer_right 3 ;;
  pulse_stopped_at_start | pipewire_stopped_at_start)
    answer_right 5
    servers_continue
    # The sound asked for last while it hung may come out as it goes on.
    heard_after '1{2,5}' 4 ;;
  pipewire_stopped_mid_game)
    heard_after '1{2,3}' 3
    servers_stop pipewire
    answer_right 6 ;;
  *) fail "unknown case $fault" ;;
esac
echo "$sound_path $fault: the slowest key took $slowest_ms ms"
[ "$slowest_ms" -lt $prompt_ms ] || fail "a key took $slowest_ms ms to be answered"

waits_for "result:$question" 60 || fail "no result screen with $question correct answers"
game_took_ms=$(($(now_ms) - started))
echo "the game took $game_took_ms ms from the Space to its result"
[ $game_took_ms -lt $game_ms ] || fail "the game took $game_took_ms ms: its clock lost time"
lines=$(wc -l <"$work/kakeru.log")
echo "KAKERU wrote $lines lines for $question answers"
[ "$lines" -le $most_lines ] || fail "KAKERU wrote $lines lines for $question answers"
check_what_was_heard
kakeru_type 0 " " >/dev/null
waits_for title 10 || fail "Space on the result screen did not lead back to the title"
close_started=$(now_ms)
kakeru_closes_cleanly
echo "the window closed in $(($(now_ms) - close_started)) ms"
echo "PASS: $sound_path $fault: a whole game played on"
