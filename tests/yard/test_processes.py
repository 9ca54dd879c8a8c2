"""The yard's own processes: each ends with its whole group, one that will
not end on the signal is killed at the deadline, and a group whose leader
has been reaped is never signalled again."""
import os
import signal
import time

import pytest

from . import processes
from .processes import Process, pid_runs as alive, run
from .waiting import wait_until


def test_ends_the_whole_group(work):
    child = os.path.join(work, "child")
    shell = Process("sh", ["sh", "-c", 'sleep 600 & echo $! >"$0"; wait', child],
                    log=os.path.join(work, "sh.log"))
    wait_until(10, "child started", lambda: os.path.exists(child) and os.path.getsize(child) > 0)
    grandchild = int(open(child).read())
    assert shell.end(10) == 128 + signal.SIGTERM
    wait_until(10, "end of the child", lambda: not alive(grandchild))


def test_kills_one_that_ignores_the_signal_at_the_deadline(work, monkeypatch):
    monkeypatch.setattr(processes, "show_stacks", lambda pid: print(f"(stacks of {pid})"))
    stubborn = Process("sh", ["sh", "-c", "trap '' TERM; while :; do sleep 0.1; done"],
                       log=os.path.join(work, "sh.log"))
    time.sleep(0.2)  # the trap set; a signal before it would end it at once
    started = time.monotonic()
    assert stubborn.end(1) == 128 + signal.SIGKILL
    assert 1 <= time.monotonic() - started < 10


def test_never_signals_a_reaped_group(work, monkeypatch):
    done = Process("true", ["true"], log=os.path.join(work, "true.log"))
    assert done.ends_within(10) == 0
    sent = []
    monkeypatch.setattr(os, "killpg", lambda pgid, signum: sent.append((pgid, signum)))
    done.end()
    assert sent == []


def test_a_tool_that_hangs_fails_the_test(monkeypatch):
    monkeypatch.setattr(processes, "show_stacks", lambda pid: None)
    with pytest.raises(AssertionError, match="did not end within 1 s"):
        run(["sleep", "600"], 1)



def test_leaves_what_it_started_only_when_told(work):
    """A program whose children must outlive it (leaves=True) is reaped
    without them; any other takes its group along."""
    for leaves in (False, True):
        child = os.path.join(work, f"child-{leaves}")
        tool = run(["sh", "-c", 'sleep 600 & echo $! >"$0"', child], 10, leaves=leaves)
        assert tool.status == 0
        grandchild = int(open(child).read())
        # Held from here on, so that only this child is ever signalled.
        pidfd = os.pidfd_open(grandchild) if leaves else None
        try:
            if leaves:
                assert alive(grandchild), "what the program left went with it"
            else:
                wait_until(10, "end of the child", lambda: not alive(grandchild))
        finally:
            if pidfd is not None:
                signal.pidfd_send_signal(pidfd, signal.SIGKILL)
                os.close(pidfd)
