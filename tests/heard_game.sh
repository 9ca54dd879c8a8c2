# Sourced by the tests that play the built KAKERU through a real sound
# server and hear what reaches its sink (sounds_through_pipewire.sh,
# pipewire_faults.sh): the session, the way the sound takes, the answering,
# the hold a busy desktop puts on a program, and the judging of a recording.
#
#   heard_begin KAKERU PROBE HEARD_SOUNDS SOUNDS_DIR PATH [prepare]
#       starts Xvfb and the sound server for PATH, the way the sound takes:
#         pipewire      SDL's PipeWire driver
#         pulseaudio    SDL's PulseAudio driver, through pipewire-pulse
#         default       the driver KAKERU picks itself on a PipeWire desktop
#         pulse_server  the driver KAKERU picks itself on a PulseAudio
#                       desktop, with a real PulseAudio server
#         alsa          SDL's ALSA driver, through ALSA's pulse plugin and
#                       pipewire-pulse: ALSA's default as a PulseAudio desktop
#                       sets it up, from a configuration of the test's own
#                       (alsa_default_is_pulse), whatever the machine's says
#       With "prepare" no sound server runs yet: pipewire_servers_start.
#   answer_right COUNT      answers the next COUNT questions right, a second
#                           apart, so that each sound is heard to its end
#   answering_while CMD...  the same while CMD runs (a server start, which
#                           may take seconds), so that no question times out
#       Both keep $question (the questions answered) and $slowest_ms (the
#       slowest key, from the probe) up to date.
#   holding_begin HOLD_MS   from now on stops KAKERU for HOLD_MS every 0.3 s
#                           (0: never), and watches how late the machine
#                           wakes the holder
#   holding_end             ends that; the holder's worst lateness in stall_ms
#   judge_sounds RECORDING EXPECTED
#                           the recording must hold the sounds EXPECTED, each
#                           whole; dropouts fail unless the machine stalled the
#                           holder longer than the hold (then they are reported)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/xvfb_session.sh"
source "$here/../testing/pipewire_session.sh"

readonly hold_period_ms=300

heard_begin() {
  heard_sounds=$3 sounds=$4 sound_path=$5
  session_begin "$1" "$2"
  at_exit 'holding_end >/dev/null 2>&1 || true; pipewire_end; session_end'
  unset SDL_AUDIODRIVER
  case $sound_path in
    pipewire | pulseaudio) export SDL_AUDIODRIVER=$sound_path ;;
    alsa) export SDL_AUDIODRIVER=alsa; alsa_default_is_pulse ;;
    pulse_server) sound_server=pulseaudio ;;
    default) ;;
    *) fail "unknown sound path $sound_path" ;;
  esac
  if [ "${6:-}" = prepare ]; then
    pipewire_prepare "$work/runtime"
  else
    pipewire_begin "$work/runtime"
  fi
  question=0 slowest_ms=0
}

# ALSA reads this configuration alone, none of the machine's (under /etc or
# /usr/share/alsa, nor ~/.asoundrc): its default is the pulse plugin, which
# reaches the session's server through PULSE_SERVER.
alsa_default_is_pulse() {
  cat >"$work/alsa.conf" <<'CONF'
pcm.!default { type pulse }
ctl.!default { type pulse }
CONF
  export ALSA_CONFIG_PATH=$work/alsa.conf
}

# answering UNTIL: answers right, a second apart, until COUNT more are
# answered or the file UNTIL exists; each answer's progress goes to
# $work/answered, for a caller that runs this in the background.
answering() {
  local count=$1 stop=${2:-} typing ms i
  local -a answers
  mapfile -t answers < <("$probe" answers "$count" "$question")
  for ((i = 0; i < count; i++)); do
    [ -n "$stop" ] && [ -e "$stop" ] && break
    typing=$(kakeru_type 0 "${answers[$i]}") || {
      kakeru_runs || fail "KAKERU ended at answer $((question + 1))"
      fail "the window stopped answering keys: $typing"
    }
    ms=$(sed -n 's/.*slowest answer \([0-9]*\).*/\1/p' <<<"$typing")
    [ "$ms" -le $slowest_ms ] || slowest_ms=$ms
    question=$((question + 1))
    echo "$question $slowest_ms" >"$work/answered"
    sleep 1
  done
}

answer_right() {
  answering "$1"
}

answering_while() {
  local stop=$work/stop_answering
  rm -f "$stop"
  # More than a game holds: only the command ends it.
  local answerer
  starts_group answerer answering 60 "$stop"
  # Ended with the session if COMMAND fails the test.
  session_pids+=($answerer)
  "$@"
  touch "$stop"
  wait $answerer || { kakeru_runs || fail "KAKERU ended while the server started"; fail "the window stopped answering keys while the server started"; }
  [ ! -e "$work/answered" ] || read -r question slowest_ms <"$work/answered"
}

holder_pid=
holding_begin() {
  # Longer than any test plays; holding_end ends it.
  starts_group holder_pid "$probe" hold "$kakeru_pid" $hold_period_ms "$1" 600 >"$work/holder.out"
  session_pids+=($holder_pid)
  hold_ms=$1
}

holding_end() {
  [ -n "$holder_pid" ] || return 0
  signals_group TERM "$holder_pid" || true
  wait "$holder_pid" || true
  holder_pid=
  stall_ms=$(sed -n 's/^stall_ms //p' "$work/holder.out")
  echo "the machine woke the holder $stall_ms ms late at worst (the hold: ${hold_ms} ms every $hold_period_ms ms)"
}

judge_sounds() {
  local status=0
  "$heard_sounds" "$1" "$sounds/WAVE01.wav" "$sounds/WAVE02.wav" "$2" || status=$?
  case $status in
    0) ;;
    3)
      # The holder stalled longer than the hold it puts on KAKERU: the
      # machine held the sound server as long, and no buffer a player
      # would still call prompt covers that.
      if [ "${stall_ms:-0}" -gt "${hold_ms:-0}" ] && [ "${stall_ms:-0}" -gt 10 ]; then
        echo "dropouts reported, not judged: the machine itself stalled $stall_ms ms"
      else
        fail "dropouts in the sounds ($sound_path), on a machine that stalled the holder only $stall_ms ms"
      fi ;;
    *) fail "the recording does not hold the sounds played ($sound_path)" ;;
  esac
}

# The listing of KAKERU's stream while a sound plays, into FILE, polled in
# the background from now on for a while: the stream is there only while
# the device is open.
stream_listing_into() {
  local lister
  starts_group lister stream_listing "$1"
  session_pids+=($lister)
}

stream_listing() {
  local listing
  for _ in $(seq 100); do
    listing=$(pactl list sink-inputs 2>/dev/null) || true
    if grep -q 'application.name = ".*KAKERU' <<<"$listing"; then
      echo "$listing" >"$1"
      return 0
    fi
    sleep 0.1
  done
}
