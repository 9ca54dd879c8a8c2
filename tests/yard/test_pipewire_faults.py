"""When the sound server fails, KAKERU plays a whole game on: each key is
answered promptly, the clock keeps time, the result shows, and the window
closes cleanly. Nothing is printed at every answer. Set KAKERU_RECORDINGS
to a folder to keep the recordings.

Each fault is a list of steps, with the sounds that must be heard; a
pattern such as 1{2,4} lets a sound go unfound where the first moments of a
stream on a server just started, or on a device that belonged to a server
that died, may be lost (the order of the sounds is checked strictly by the
sound-path tests):
  ("answer", N)             N right answers, a second apart
  ("answer_while", STEP)    right answers while STEP runs (a server start,
                            which may take seconds; one that outlasts what
                            the game can spare has the case played again)
  ("heard", PATTERN, N, [STEP])
                            N right answers while the sink is recorded,
                            after STEP if given; what was heard must match
                            PATTERN, which is checked once the game is over
                            (searching a recording takes seconds in a
                            sanitized build, and a question would time out)
  ("sleep", SECONDS)        a quiet time, in which the device closes
  and the server steps: "start", "kill", "remove_sink", "hold_session_manager"
  (for 3.5 s), ("stop", SERVER), "go_on"."""
import os
import re
import threading
import time

import pytest

from .heard import DROPOUTS, WRONG, Player, heard, keep_recording
from .processes import without_leak_check
from .sound_paths import sound_session

# Generous: a window that keeps up answers a key in a few milliseconds.
PROMPT_MS = 1000
# The game's 30 s, and the time a busy machine takes to show the result.
GAME_MS = 33000
# At most one page from alsa-lib in all, where SDL's own list of drivers
# ends in ALSA with no server to reach.
MOST_LINES = 10
SESSION_MANAGER_HELD_SECONDS = 3.5
# A server step answered through ("answer_while") must leave the game time
# for the answers after it. On a machine that three test runs share, a fresh
# PipeWire session has taken 30 s to come up, and the rest of the case then
# fell after the game's end: the case is played again, once, in a new
# session. KAKERU's keys are still checked on the way.
SLOWEST_SERVER_STEP_SECONDS = 15

FAULTS = {
    # No server runs at the start: the first answers are silent; once a
    # server is started the next ones are heard. The last answer given while
    # the server started may sound as the recording starts.
    "no_server": dict(prepared_only=True, steps=[
        ("answer", 3), ("answer_while", "start"), ("heard", "1{2,4}", 3)]),
    # The server is killed in the middle of the game, then started again.
    "server_killed": dict(steps=[
        ("heard", "1{2,3}", 3), ("kill",), ("answer", 2), ("answer_while", "start"),
        ("heard", "1{2,4}", 3)]),
    # The sink is taken away while a sound plays.
    "sink_removed": dict(steps=[("answer", 2), ("answer_while", "remove_sink"), ("answer", 3)]),
    # The session manager stalls for 3.5 s while the device opens, so its
    # stream starts late: the answer that comes last before it goes on, and
    # those after, are heard. The device closes after the quiet and opens
    # for the next sound.
    "slow_link": dict(steps=[
        ("heard", "1{2,3}", 3), ("sleep", 2), ("heard", "1{2,5}", 5, "hold_session_manager")]),
    # pipewire-pulse, or pipewire itself, hangs (SIGSTOP) before the first
    # sound; once it goes on, the answers after are heard. The sound asked
    # for last while it hung may come out as it goes on.
    "pulse_stopped_at_start": dict(stopped_at_start="pipewire-pulse", steps=[
        ("answer", 5), ("go_on",), ("heard", "1{2,5}", 4)]),
    "pipewire_stopped_at_start": dict(stopped_at_start="pipewire", steps=[
        ("answer", 5), ("go_on",), ("heard", "1{2,5}", 4)]),
    # pipewire hangs while the device is open, and still hangs when the game
    # ends and the window is closed.
    "pipewire_stopped_mid_game": dict(steps=[
        ("heard", "1{2,3}", 3), ("stop", "pipewire"), ("answer", 6)]),
}

# SDL's drivers leave a few small blocks behind in the client libraries of
# a server that died, which LeakSanitizer can no longer name once SDL has
# unloaded them; KAKERU's own memory is leak-checked by the other cases. So
# does alsa-lib's parsed configuration, kept for the life of the process,
# where the default path ends in ALSA with no server (no_server); and a
# player left behind in a hung server at the end keeps all of SDL's
# (pipewire_stopped_mid_game).
UNCHECKED_LEAKS = {("server_killed", None), ("no_server", "default"), ("pipewire_stopped_mid_game", None)}

CASES = [
    ("pulseaudio", "no_server"), ("pipewire", "no_server"), ("default", "no_server"),
    ("pulseaudio", "server_killed"), ("pipewire", "server_killed"),
    ("pulseaudio", "sink_removed"), ("pipewire", "sink_removed"),
    ("pulseaudio", "slow_link"), ("pipewire", "slow_link"),
    ("default", "pulse_stopped_at_start"), ("pulseaudio", "pulse_stopped_at_start"),
    ("default", "pipewire_stopped_at_start"), ("pulseaudio", "pipewire_stopped_at_start"),
    ("default", "pipewire_stopped_mid_game"), ("pulseaudio", "pipewire_stopped_mid_game"),
]


class ServerTooSlow(Exception):
    pass


def answering_within_the_game(player, session, step):
    """Answers while the server step runs; ServerTooSlow if the step took
    longer than the game can spare."""
    began = time.monotonic()
    try:
        player.answering_while(server_step(session, step))
    except AssertionError as failure:
        took = time.monotonic() - began
        if took <= SLOWEST_SERVER_STEP_SECONDS:
            raise
        raise ServerTooSlow(f"the server's {step} failed after {took:.0f} s: {failure}") from None
    took = time.monotonic() - began
    print(f"the server's {step} took {took:.1f} s")
    if took > SLOWEST_SERVER_STEP_SECONDS:
        raise ServerTooSlow(f"the server's {step} took {took:.0f} s, more than the game can spare")


def server_step(session, step):
    """A step of the server, as a function to run."""
    name, *args = step if isinstance(step, tuple) else (step,)
    if name == "start":
        return session.start
    if name == "kill":
        return session.kill
    if name == "remove_sink":
        return session.sink_remove
    if name == "stop":
        return lambda: session.stop(*args)
    if name == "go_on":
        return session.go_on
    if name == "hold_session_manager":
        def hold():
            # Let go again after a while, as the test goes on.
            session.stop("wireplumber")
            threading.Timer(SESSION_MANAGER_HELD_SECONDS, session.go_on, ["wireplumber"]).start()
        return hold
    raise ValueError(f"no server step {name}")


@pytest.mark.parametrize("path,fault", [pytest.param(p, f, id=f"{p}-{f}") for p, f in CASES])
def test_plays_on_when_the_server_fails(sessions, path, fault):
    try:
        plays_on(sessions("x11", "game"), path, fault)
    except ServerTooSlow as slow:
        print(f"{slow}: the case is played again in a new session")
        try:
            plays_on(sessions("x11", "game-again"), path, fault)
        except ServerTooSlow as again:
            raise AssertionError(f"twice: {again}") from None


def plays_on(kakeru, path, fault):
    case = FAULTS[fault]
    if {(fault, None), (fault, path)} & UNCHECKED_LEAKS:
        without_leak_check(kakeru.env)
    with sound_session(kakeru, path, started=not case.get("prepared_only")) as session:
        kakeru.start()
        kakeru.waits_for("title", 10, "the title screen did not show")
        if "stopped_at_start" in case:
            session.stop(case["stopped_at_start"])
        kakeru.type(0, " ")
        started = time.monotonic()
        player = Player(kakeru)
        recordings = []
        for step in case["steps"]:
            name, *args = step
            if name == "answer":
                player.answer_right(args[0])
            elif name == "answer_while":
                answering_within_the_game(player, session, args[0])
            elif name == "heard":
                pattern, count, *before = args
                recording = os.path.join(kakeru.work, f"sink{player.question}.raw")
                session.record(recording)
                for other in before:
                    server_step(session, other)()
                player.answer_right(count)
                session.record_stop()
                keep_recording(recording, f"{path}_{fault}_{player.question}.raw")
                recordings.append((pattern, count, recording))
            elif name == "sleep":
                time.sleep(args[0])  # the quiet in which the device closes
            else:
                server_step(session, step)()

        print(f"{path} {fault}: the slowest key took {player.slowest_ms} ms")
        assert player.slowest_ms < PROMPT_MS, f"a key took {player.slowest_ms} ms to be answered"
        kakeru.waits_for(f"result:{player.question}", 60, f"no result screen with {player.question} correct answers")
        took_ms = round((time.monotonic() - started) * 1000)
        print(f"the game took {took_ms} ms from the Space to its result")
        assert took_ms < GAME_MS, f"the game took {took_ms} ms: its clock lost time"
        lines = len(kakeru.output().splitlines())
        print(f"KAKERU wrote {lines} lines for {player.question} answers")
        assert lines <= MOST_LINES, f"KAKERU wrote {lines} lines for {player.question} answers"

        for pattern, count, recording in recordings:
            # Only which sounds came through counts here: a stream's first
            # moments on a server just started may be cut short.
            verdict, sounds = heard(recording)
            assert verdict in (0, WRONG, DROPOUTS), f"the recording could not be read:\n{session.logs()}"
            print(f"{path} {fault}: heard '{sounds}' for {count} right answers")
            assert re.fullmatch(pattern, sounds), f"heard '{sounds}' for {count} right answers, not {pattern}"

        kakeru.type(0, " ")
        kakeru.waits_for("title", 10, "Space on the result screen did not lead back to the title")
        close_started = time.monotonic()
        kakeru.closes_cleanly()
        print(f"the window closed in {round((time.monotonic() - close_started) * 1000)} ms")
