# Sourced by the tests and benchmarks that hear KAKERU through a real sound
# server: a private PipeWire session of its own, as on a desktop, with a
# null sink as the default sink. Nothing outside the session's own runtime folder is
# touched, so tests that each start one may run side by side.
#
#   pipewire_begin FOLDER      starts the session with its runtime folder in
#                              FOLDER (created, mode 0700) and exports
#                              XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and
#                              PULSE_SERVER for every program started later
#   pipewire_prepare FOLDER    the same, but only the runtime folder and the
#                              session bus: no sound server runs yet
#   pipewire_servers_start     starts pipewire, wireplumber, pipewire-pulse
#                              and the sink; with sound_server=pulseaudio
#                              set before, a real PulseAudio server instead,
#                              as on a desktop without PipeWire
#   servers_stop NAME...       stops those server processes (SIGSTOP), as a
#                              hung server: pipewire, wireplumber,
#                              pipewire-pulse or pulseaudio
#   servers_continue           lets every server go on (SIGCONT)
#   pipewire_kill              kills the server processes, as a crash would
#   pipewire_restart           starts them again, with the sink
#   sink_remove                unloads the null sink
#   session_manager_hold       stops wireplumber (SIGSTOP), so that a new
#                              stream is not linked to the sink, as when a
#                              busy machine's session manager falls behind
#   session_manager_release    lets it go on (SIGCONT)
#   pipewire_end               stops all of it, by process group (also done
#                              at exit when the caller's EXIT trap calls it)
#   sink_record FILE           records the sink's monitor into FILE: raw
#                              float32le stereo at $monitor_rate (float, so
#                              that nothing clips on the way); its process
#                              group in record_pid
#   sink_record_stop           stops that recording, letting it write out
#   sink_inputs                what `pactl list sink-inputs` says now
#   stream_state               "none" when no stream plays into the sink,
#                              "corked" when each is corked, else "running"
#   server_ticks               CPU ticks (user + system) used by the sound
#                              server's processes so far
#
# Each process is started in a process group of its own (starts_group),
# whose number pipewire_pids, pipewire_server_pids and server_pid keep.
# The sink is named $sink_name. Each start waits for what it needs with a
# deadline and says what did not come up.

source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

readonly sink_name=kakeru_test_sink
readonly monitor_rate=11025
readonly pipewire_start_seconds=20
# The recorder takes the monitor's samples in fragments this long. A busy
# machine may leave it unscheduled for a while, and the server drops what
# does not fit: a longer fragment leaves it more time, and the recording is
# read only once it has ended.
readonly record_latency_ms=100

pipewire_pids=()
pipewire_server_pids=()
record_pid=

pipewire_log() {
  echo "$pipewire_dir/$1.log"
}

pipewire_fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$pipewire_dir"/*.log; do
    [ -s "$log" ] && tail -n 20 "$log" | sed "s|^|  $(basename "$log" .log): |" >&2
  done
  exit 1
}

pipewire_begin() {
  pipewire_prepare "$1"
  pipewire_servers_start
}

pipewire_prepare() {
  pipewire_dir=$1
  mkdir -p -m 700 "$pipewire_dir"
  chmod 700 "$pipewire_dir"
  export XDG_RUNTIME_DIR=$pipewire_dir
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$pipewire_dir/bus
  # The client library's defaults, named so that nothing else is reached.
  export PULSE_SERVER=unix:$pipewire_dir/pulse/native
  unset PIPEWIRE_REMOTE PULSE_RUNTIME_PATH
  # Every server reads its configuration from the system, and keeps its
  # state (the chosen default sink) here rather than in the user's home.
  export XDG_CONFIG_HOME=$pipewire_dir/config XDG_STATE_HOME=$pipewire_dir/state
  export PULSE_STATE_PATH=$pipewire_dir/state/pulse
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"

  local bus
  starts_group bus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$(pipewire_log dbus)" 2>&1
  pipewire_pids+=($bus)
  polls_until $pipewire_start_seconds test -S "$pipewire_dir/bus" ||
    pipewire_fail "the session bus did not start"
}

# What pipewire_servers_start starts: pipewire or pulseaudio.
sound_server=pipewire
declare -A server_pid=()

pipewire_servers_start() {
  pipewire_server_pids=()
  server_pid=()
  if [ "$sound_server" = pulseaudio ]; then
    pulseaudio_server_start
    return
  fi
  local group
  starts_group group pipewire >>"$(pipewire_log pipewire)" 2>&1
  pipewire_server_pids+=($group)
  polls_until $pipewire_start_seconds test -S "$pipewire_dir/pipewire-0" ||
    pipewire_fail "pipewire did not start"
  starts_group group wireplumber >>"$(pipewire_log wireplumber)" 2>&1
  pipewire_server_pids+=($group)
  starts_group group pipewire-pulse >>"$(pipewire_log pipewire-pulse)" 2>&1
  pipewire_server_pids+=($group)
  server_pid=([pipewire]=${pipewire_server_pids[0]} [wireplumber]=${pipewire_server_pids[1]}
              [pipewire-pulse]=${pipewire_server_pids[2]})
  polls_until $pipewire_start_seconds pactl info || pipewire_fail "pipewire-pulse did not answer"
  sink_start
}

# Debian's PulseAudio with no configuration of its own: only its socket,
# where the client library looks for it, and the null sink.
pulseaudio_server_start() {
  local group
  starts_group group pulseaudio --daemonize=no --use-pid-file=no --exit-idle-time=-1 -n \
    --load=module-native-protocol-unix --log-target=stderr >>"$(pipewire_log pulseaudio)" 2>&1
  pipewire_server_pids+=($group)
  server_pid=([pulseaudio]=$group)
  polls_until $pipewire_start_seconds pactl info || pipewire_fail "pulseaudio did not answer"
  sink_start
}

# A PulseAudio sink rewinds what it has mixed but not yet played when a
# stream starts, to mix the new one in sooner; a card then plays the mix
# as rewritten, but the monitor has already passed on the first one, so
# the recording would show a jump at every stream's start. The sink
# records what a card would play. It runs at the sounds' own rate too:
# PulseAudio's resampler (speex) smears the second note's onset of the
# right-answer sound enough to look like a 3 ms gap, where PipeWire's does
# not.
sink_start() {
  local options=
  [ "$sound_server" = pulseaudio ] && options="norewinds=1 rate=$monitor_rate"
  sink_module=$(pactl load-module module-null-sink sink_name=$sink_name $options) ||
    pipewire_fail "no null sink"
  polls_until $pipewire_start_seconds sink_exists || pipewire_fail "the null sink did not show up"
  pactl set-default-sink $sink_name
  polls_until $pipewire_start_seconds default_sink_is_ours ||
    pipewire_fail "the null sink did not become the default sink"
  pipewire_pids+=("${pipewire_server_pids[@]}")
}

sink_exists() {
  pactl list short sinks | grep -q "	$sink_name	"
}

default_sink_is_ours() {
  [ "$(pactl get-default-sink)" = $sink_name ]
}

pipewire_kill() {
  local group
  for group in "${pipewire_server_pids[@]}"; do signals_group KILL "$group" || true; done
  for group in "${pipewire_server_pids[@]}"; do wait "$group" 2>/dev/null || true; done
  pipewire_server_pids=()
  # As after a crash, but so that a restart is not fooled by them.
  rm -f "$pipewire_dir"/pipewire-0 "$pipewire_dir"/pulse/native
}

pipewire_restart() {
  pipewire_servers_start
}

sink_remove() {
  pactl unload-module "$sink_module"
  polls_until $pipewire_start_seconds not sink_exists || pipewire_fail "the null sink stayed"
}

servers_stop() {
  local name
  for name in "$@"; do signals_group STOP "${server_pid[$name]}"; done
}

servers_continue() {
  local group
  for group in "${pipewire_server_pids[@]}"; do signals_group CONT "$group" || true; done
}

session_manager_hold() {
  signals_group STOP "${pipewire_server_pids[1]}"
}

session_manager_release() {
  signals_group CONT "${pipewire_server_pids[1]}"
}

sink_record() {
  starts_group record_pid parec -d $sink_name.monitor --format=float32le --rate=$monitor_rate --channels=2 \
    --latency-msec=$record_latency_ms --raw "$1" 2>>"$(pipewire_log parec)"
  pipewire_pids+=($record_pid)
  # The recording runs once the monitor's samples, silence included, come in.
  polls_until $pipewire_start_seconds recording_runs "$1" || pipewire_fail "the recording did not start"
}

recording_runs() {
  process_runs "$record_pid" && [ -s "$1" ]
}

sink_record_stop() {
  [ -n "$record_pid" ] || return 0
  signals_group INT "$record_pid" || true
  wait "$record_pid" 2>/dev/null || true
  record_pid=
}

sink_inputs() {
  pactl list sink-inputs
}

stream_state() {
  local listing
  listing=$(pactl list sink-inputs) || return 1
  if ! grep -q '^Sink Input' <<<"$listing"; then
    echo none
  elif grep -q 'Corked: no' <<<"$listing"; then
    echo running
  else
    echo corked
  fi
}

# The process' own CPU ticks: fields 14 and 15 of /proc/PID/stat, counted
# after the command name, which may hold spaces.
process_ticks() {
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

server_ticks() {
  local pid total=0
  for pid in "${pipewire_server_pids[@]}"; do
    total=$((total + $(process_ticks "$pid")))
  done
  echo $total
}

pipewire_end() {
  sink_record_stop
  local group
  # A server held stopped would not end on the signal.
  for group in "${pipewire_pids[@]}"; do signals_group CONT "$group" || true; done
  for group in "${pipewire_pids[@]}"; do signals_group TERM "$group" || true; done
  for group in "${pipewire_pids[@]}"; do wait "$group" 2>/dev/null || true; done
  pipewire_pids=()
  pipewire_server_pids=()
}
