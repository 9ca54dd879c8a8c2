"""The end of a test's session signals its own processes only."""
import contextlib
import os
import subprocess
import sys

import pytest

from .conftest import open_session
from .processes import Process, pid_runs, run


def processes_here():
    """The PIDs of this PID namespace's processes that have not ended."""
    return {int(name) for name in os.listdir("/proc") if name.isdigit() and pid_runs(name)}


def test_a_sessions_end_spares_strangers(work):
    """A session's end signals its own processes only. Two processes started
    while the session runs, but not by it, survive its end: one beside it,
    and one given the PID of a process of the session's that had already
    ended, as a busy machine hands out a PID again; every process of the
    session (its X server, KAKERU) has ended. It runs again in a PID
    namespace of its own, where it picks the PID that the next process gets
    (/proc/sys/kernel/ns_last_pid), and is skipped where none may be made."""
    if os.getpid() != 1:
        if not run(["unshare", "--pid", "--fork", "--mount-proc", "true"], 30, check=False):
            pytest.skip("no PID namespace of its own may be made here")
        inner = run(["unshare", "--pid", "--fork", "--mount-proc", sys.executable, "-B", "-m", "pytest",
                     f"{__file__}::test_a_sessions_end_spares_strangers"], 300,
                    check=False, stderr=subprocess.STDOUT)
        print(inner.output)
        assert inner.status == 0, "the test in its own PID namespace failed"
        return

    with contextlib.ExitStack() as stack:
        kakeru = open_session(stack, "x11", work)
        kakeru.shows_its_title()
        quick = Process("true", ["true"], log=os.path.join(work, "true.log"))
        stack.callback(quick.end)
        assert quick.ends_within(10) == 0
        session = processes_here() - {os.getpid()}
        bystander = Process("sleep", ["sleep", "600"], log=os.path.join(work, "bystander.log"))
        stranger = None
        for _ in range(5):
            with open("/proc/sys/kernel/ns_last_pid", "w") as last_pid:
                last_pid.write(str(quick.pid - 1))
            candidate = Process("sleep", ["sleep", "600"], log=os.path.join(work, "stranger.log"))
            if candidate.pid == quick.pid:
                stranger = candidate
                break
            candidate.end(10)
        assert stranger is not None, f"no process could be given the PID {quick.pid}"
        print(f"the session's process {quick.pid} has ended; a stranger has its PID now")
    try:
        assert bystander.runs(), "the session's end ended a process started beside it"
        assert stranger.runs(), "the session's end ended a stranger given the PID of its own process that had ended"
        left = session & processes_here()
        assert not left, f"processes of the session still run after its end: {sorted(left)}"
    finally:
        stranger.end(10)
        bystander.end(10)
