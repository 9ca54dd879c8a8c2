"""A private sound server as on a desktop: a PipeWire session (pipewire,
wireplumber and pipewire-pulse, on a session bus of its own), or Debian's
real PulseAudio, each with a null sink as the default sink, recorded from
its monitor. Nothing outside the session's runtime folder is touched, so
tests that each start one may run side by side."""
import os
import re
import signal

from .processes import Process, run, stat_fields
from .waiting import wait_until

SINK = "kakeru_test_sink"
MONITOR_RATE = 11025
START_SECONDS = 20
# The recorder takes the monitor's samples in fragments this long. A busy
# machine may leave it unscheduled for a while, and the server drops what
# does not fit: a longer fragment leaves it more time, and the recording is
# read only once it has ended.
RECORD_LATENCY_MS = 100

# ALSA's default device through its pulse plugin, as Debian's
# libasound2-plugins sets it up where a PulseAudio server runs, in a
# configuration of the session's own, so that nothing under /etc/alsa is
# needed or read.
ALSA_THROUGH_PULSE = """\
pcm.!default { type pulse }
ctl.!default { type pulse }
"""


class SessionFailed(AssertionError):
    """A failure in the session, told with its servers' logs."""


class SoundSession:
    """The session's environment is written into env (the test's, shared
    with KAKERU): its runtime folder is env's XDG_RUNTIME_DIR."""

    def __init__(self, env, kind="pipewire"):
        self.env = env
        self.kind = kind
        self.folder = env["XDG_RUNTIME_DIR"]
        self.servers = {}
        self.recorder = None
        self.others = []
        self.sink_module = None
        env.update(DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.folder}/bus",
                   # The client library's defaults, named so that nothing
                   # else is reached.
                   PULSE_SERVER=f"unix:{self.folder}/pulse/native",
                   # Every server reads its configuration from the system,
                   # and keeps its state (the chosen default sink) here
                   # rather than in the user's home.
                   XDG_CONFIG_HOME=f"{self.folder}/config", XDG_STATE_HOME=f"{self.folder}/state",
                   PULSE_STATE_PATH=f"{self.folder}/state/pulse")
        for name in ("PIPEWIRE_REMOTE", "PULSE_RUNTIME_PATH"):
            env.pop(name, None)
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        os.makedirs(env["XDG_STATE_HOME"], exist_ok=True)
        self.bus = Process("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                           f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
                           log=self.log("dbus"), env=env)
        # The caller gets no session to end if the bus does not come up.
        try:
            self._wait(lambda: os.path.exists(f"{self.folder}/bus"), "session bus")
        except BaseException:
            self.bus.end()
            raise

    def log(self, name):
        return os.path.join(self.folder, f"{name}.log")

    def logs(self):
        told = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as log:
                    lines = log.read().splitlines()[-20:]
                told += [f"  {name[:-4]}: {line}" for line in lines]
        return "\n".join(told)

    def _failed(self, failure):
        """failure, told with the servers' logs once: a pactl that hangs
        while the session is waited for is told by pactl's own."""
        if isinstance(failure, SessionFailed):
            return failure
        return SessionFailed(f"{failure}\n{self.logs()}")

    def _wait(self, condition, what, **kwargs):
        try:
            return wait_until(START_SECONDS, what, condition, **kwargs)
        except AssertionError as failure:
            raise self._failed(failure) from None

    def pactl(self, *args, check=True):
        try:
            return run(["pactl", *args], 30, env=self.env, check=check)
        except AssertionError as failure:
            raise self._failed(failure) from None

    def alsa_through_pulse(self):
        """ALSA's default device, for this session, is the pulse plugin."""
        config = os.path.join(self.folder, "asound.conf")
        with open(config, "w") as out:
            out.write(ALSA_THROUGH_PULSE)
        self.env["ALSA_CONFIG_PATH"] = config

    # The servers.
    def start(self):
        self.servers = {}
        if self.kind == "pulseaudio":
            # Debian's PulseAudio with no configuration of its own: only
            # its socket, where the client library looks for it.
            self._server("pulseaudio", ["pulseaudio", "--daemonize=no", "--use-pid-file=no",
                                        "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                                        "--log-target=stderr"])
            self._wait(lambda: self.pactl("info", check=False), "answer from pulseaudio")
        else:
            self._server("pipewire", ["pipewire"])
            self._wait(lambda: os.path.exists(f"{self.folder}/pipewire-0"), "start of pipewire")
            self._server("wireplumber", ["wireplumber"])
            self._server("pipewire-pulse", ["pipewire-pulse"])
            self._wait(lambda: self.pactl("info", check=False), "answer from pipewire-pulse")
        self._sink_start()

    def _server(self, name, argv):
        with open(self.log(name), "ab"):
            pass
        self.servers[name] = Process(name, ["sh", "-c", 'exec "$@" >>"$0" 2>&1', self.log(name), *argv],
                                     env=self.env)

    def _sink_start(self):
        # A PulseAudio sink rewinds what it has mixed but not yet played
        # when a stream starts, to mix the new one in sooner; a card then
        # plays the mix as rewritten, but the monitor has already passed on
        # the first one, so the recording would show a jump at every
        # stream's start. The sink records what a card would play. It runs
        # at the sounds' own rate too: PulseAudio's resampler (speex) smears
        # the second note's onset of the right-answer sound enough to look
        # like a 3 ms gap, where PipeWire's does not.
        options = ["norewinds=1", f"rate={MONITOR_RATE}"] if self.kind == "pulseaudio" else []
        self.sink_module = self.pactl("load-module", "module-null-sink", f"sink_name={SINK}",
                                      *options).output.strip()
        self._wait(self.sink_exists, "null sink")
        self.pactl("set-default-sink", SINK)
        self._wait(lambda: self.pactl("get-default-sink").output.strip() == SINK,
                   "null sink as the default sink")

    def sink_exists(self):
        listed = self.pactl("list", "short", "sinks", check=False).output
        return any(line.split("\t")[1:2] == [SINK] for line in listed.splitlines())

    def sink_remove(self):
        self.pactl("unload-module", self.sink_module)
        self._wait(lambda: not self.sink_exists(), "removal of the null sink")

    def kill(self):
        """Kills the servers, as a crash would."""
        for server in self.servers.values():
            server.end(5, signal.SIGKILL)
        self.servers = {}
        # As after a crash, but so that a restart is not fooled by them.
        for socket in ("pipewire-0", "pulse/native"):
            try:
                os.remove(os.path.join(self.folder, socket))
            except FileNotFoundError:
                pass

    def stop(self, *names):
        """Stops those servers (SIGSTOP), as hung servers."""
        for name in names:
            self.servers[name].send(signal.SIGSTOP)

    def go_on(self, *names):
        for name in names or list(self.servers):
            if self.servers[name].runs():
                self.servers[name].send(signal.SIGCONT)

    def server_ticks(self):
        return sum(process_ticks(server.pid) for server in self.servers.values())

    # The sink.
    def record(self, recording):
        """Records the sink's monitor into recording: raw float32le stereo
        at MONITOR_RATE (float, so that nothing clips on the way)."""
        with open(self.log("parec"), "ab"):
            pass
        self.recorder = Process("parec", ["sh", "-c", 'exec "$@" 2>>"$0"', self.log("parec"),
                                          "parec", "-d", f"{SINK}.monitor", "--format=float32le",
                                          f"--rate={MONITOR_RATE}", "--channels=2",
                                          f"--latency-msec={RECORD_LATENCY_MS}", "--raw", recording],
                                env=self.env)
        # The recording runs once the monitor's samples, silence included,
        # come in.
        self._wait(lambda: os.path.exists(recording) and os.path.getsize(recording) > 0,
                   "start of the recording", while_runs=self.recorder)

    def record_stop(self):
        """Stops the recording, letting it write out."""
        if self.recorder is not None:
            self.recorder.end(30, signal.SIGINT)
            self.recorder = None

    def sink_inputs(self):
        return self.pactl("list", "sink-inputs", check=False).output

    def stream_state(self):
        """"none" when no stream plays into the sink, "corked" when each is
        corked, else "running"."""
        listing = self.sink_inputs()
        if not re.search(r"^Sink Input", listing, re.M):
            return "none"
        return "running" if "Corked: no" in listing else "corked"

    def end(self):
        self.record_stop()
        # A server held stopped would not end on the signal.
        for server in self.servers.values():
            if server.runs():
                server.send(signal.SIGCONT)
        for process in [*self.others, *reversed(self.servers.values()), self.bus]:
            process.end()


def process_ticks(pid):
    """The process' own CPU ticks (user and system)."""
    fields = stat_fields(pid)
    if fields is None:
        raise ProcessLookupError(f"no process {pid}")
    return int(fields[11]) + int(fields[12])
