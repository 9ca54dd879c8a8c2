"""One whole game of KAKERU with real key events through a private sound
server, as on a desktop, recorded at the sink. The recording must hold the
right-answer sound for each right answer and the wrong-answer sound for
each wrong answer and the time-out, in the order played, each whole up to
where the next sound cuts it off, with no dropout and no clipping
(kakeru_heard_sounds holds the rule). Some answers come while the sound
before still plays, and one after a long quiet, when the device has been
closed. The plan is the probe's (sound_plan).

Held, KAKERU is stopped for 10 ms every 0.3 s all game long, as a busy
desktop holds a program, and must still sound without a dropout. A machine
that stalls the test's own holder longer than that is busier than the test
means: its dropouts are reported, not judged.

KAKERU's stream carries its name (and, through PipeWire, the game's role);
on the default path it is SDL's PipeWire driver's own. Then, on the result
screen: the stream stops within a few seconds (corked or gone), and KAKERU
uses no CPU at all for 10 s. Set KAKERU_RECORDINGS to a folder to keep the
recording (PATH_HOLD.raw)."""
import os
import re
import threading
import time

import pytest

from .heard import DROPOUTS, WHOLE, Holder, heard, keep_recording, machine_stalled
from .sound_paths import PATHS, sound_session
from .sound_servers import process_ticks
from .waiting import wait_until

# A stream left running is corked or gone this long after its sound.
STREAM_STOPS_SECONDS = 10
IDLE_SECONDS = 10
LAST_ANSWER_MS = 28500


def threads_cpu_ns(pid):
    """Each thread's time on a CPU: {tid: (name, nanoseconds)}."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            found[tid] = (name, int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0]))
        except OSError:
            pass
    return found


def stream_listing(session):
    """Looks for KAKERU's stream in the background, for 10 s from now: it is
    there only while the device is open. Gives a function that waits for
    the look to end and gives the listing, or None."""
    found = []

    def look():
        for _ in range(100):
            listing = session.sink_inputs()
            if re.search(r'application\.name = ".*KAKERU', listing):
                found.append(listing)
                return
            time.sleep(0.1)

    looker = threading.Thread(target=look)
    looker.start()

    def listing():
        looker.join()
        return found[0] if found else None
    return listing


@pytest.mark.parametrize("hold_ms", [0, 10], ids=["idle", "held"])
@pytest.mark.parametrize("path", PATHS)
def test_sounds_through_a_server(kakeru, probe, path, hold_ms):
    with sound_session(kakeru, path) as session:
        kakeru.start()
        kakeru.waits_for("title", 10, "the title screen did not show")
        plan = probe("sound_plan").output.splitlines()
        _, expected, _, right = plan[-1].split()

        recording = os.path.join(kakeru.work, "sink.raw")
        session.record(recording)
        holder = Holder(kakeru, hold_ms)
        stream_seen = stream_listing(session)
        kakeru.type(0, " ")
        started = time.monotonic()
        for line in plan[:-1]:
            at_ms, digits = line.split()
            # Sleeps pace the player; nothing is checked by them.
            while time.monotonic() < started + int(at_ms) / 1000:
                time.sleep(0.01)
            kakeru.type(0, digits)
        last_answer_ms = round((time.monotonic() - started) * 1000)
        assert last_answer_ms < LAST_ANSWER_MS, \
            f"the machine is too slow to play the plan: last answer at {last_answer_ms} ms"

        kakeru.waits_for(f"result:{right}", 60, f"no result screen with {right} correct answers")
        stall_ms = holder.stop()
        # The last sound has played out long before the result shows.
        session.record_stop()
        keep_recording(recording, f"{path}_{hold_ms}.raw")

        print(f"{path}, held {hold_ms} ms every 0.3 s: expected the sounds {expected}")
        verdict, _ = heard(recording, expected)
        if verdict == DROPOUTS and machine_stalled(stall_ms, hold_ms):
            print(f"dropouts reported, not judged: the machine itself stalled {stall_ms} ms")
        else:
            assert verdict != DROPOUTS, \
                f"dropouts in the sounds ({path}), on a machine that stalled the holder only {stall_ms} ms"
            assert verdict == WHOLE, f"the recording does not hold the sounds played ({path})"

        stream = stream_seen()
        assert stream, f"no stream of KAKERU's showed while it sounded: {session.sink_inputs()}"
        for line in stream.splitlines():
            if any(key in line for key in ("application.name", "media.role", "client.api", "media.name")):
                print(f"  {line.strip()}")
        if PATHS[path]["role"]:
            assert 'media.role = "game"' in stream, "KAKERU's stream carries no role game"
        if PATHS[path]["native"]:
            assert 'client.api = "pipewire-pulse"' not in stream, "the default path went through pipewire-pulse"

        # The idle: no stream runs while nothing sounds.
        try:
            wait_until(STREAM_STOPS_SECONDS, "stop of the stream", lambda: session.stream_state() != "running",
                       every=0.1)
        except AssertionError:
            raise AssertionError(f"the stream still runs {STREAM_STOPS_SECONDS} s after the last sound: "
                                 f"{session.sink_inputs()}") from None
        print(f"the stream is {session.stream_state()} on the result screen")
        pid = kakeru.process.pid
        threads_before = threads_cpu_ns(pid)
        before, server_before = process_ticks(pid), session.server_ticks()
        time.sleep(IDLE_SECONDS)  # the idle measured: nothing is waited for
        used, server_used = process_ticks(pid) - before, session.server_ticks() - server_before
        print(f"on the result screen KAKERU used {used} CPU ticks in {IDLE_SECONDS} s, the server {server_used}")
        # Which of KAKERU's threads woke, to the nanosecond: a tick is
        # counted when the process' total crosses one, so even a short
        # wake-up can show as one.
        for tid, (name, ns) in threads_cpu_ns(pid).items():
            if tid in threads_before and ns != threads_before[tid][1]:
                print(f"  thread {tid} ({name}) ran {(ns - threads_before[tid][1]) / 1e6:.3f} ms")
        assert session.stream_state() != "running", f"a stream runs again on the result screen: {session.sink_inputs()}"
        assert used == 0, f"KAKERU used {used} CPU ticks in {IDLE_SECONDS} s on the result screen"
        kakeru.closes_cleanly()
