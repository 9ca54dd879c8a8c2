"""The test command's jobs: every command it runs is a process group of its
own (the yard's Process), and SIGINT or SIGTERM ends them all.

On the signal, every job whose leader has not been reaped gets SIGTERM on
its whole group (its tests end their own servers on it), and the command
waits, up to a deadline, until no process of any of those groups is left.
A group whose leader has been reaped is never signalled: its number may be
another's by then. So once the command is ending, no job is reaped any
more, and none is started.

A signal only marks the command as interrupted (and wakes every wait, by
the file of signal.set_wakeup_fd); the wait or start that comes next raises
Interrupted where the code expects it. The jobs are started and reaped under
one lock, which the end takes too, so that a thread of a background phase
never reaps a leader between the look and the signal.
"""
import os
import select
import signal
import threading

from yard.processes import Process, group_members
from yard.waiting import wait_until


class Interrupted(Exception):
    """SIGINT or SIGTERM came: the command ends every job and itself."""


class Jobs:
    def __init__(self, folder):
        self._folder = folder  # where every job runs
        self._lock = threading.Lock()
        self._started = []
        self._ending = False
        self.interrupted = False
        self._wakeup, wakeup = os.pipe()
        os.set_blocking(wakeup, False)
        signal.set_wakeup_fd(wakeup, warn_on_full_buffer=False)
        for signum in (signal.SIGINT, signal.SIGTERM):
            signal.signal(signum, self._on_signal)

    def _on_signal(self, signum, frame):
        self.interrupted = True

    def start(self, name, argv, **kwargs):
        """Starts argv as a job; the options are Process's."""
        with self._lock:
            if self.interrupted:
                raise Interrupted
            job = Process(name, argv, cwd=self._folder, **kwargs)
            self._started.append(job)
            return job

    def wait_any(self, waitables):
        """Waits for the first of waitables (jobs, or anything with a file
        readable once it is done) and gives it; Interrupted on a signal."""
        ready, _, _ = select.select([*waitables, self._wakeup], [], [])
        if self._wakeup in ready or self.interrupted:
            raise Interrupted
        return ready[0]

    def reap(self, job):
        """The status of a job that has ended."""
        with self._lock:
            if self._ending:
                raise Interrupted
            return job.wait()

    def wait(self, job):
        """Waits for one job's end and gives its status."""
        return self.reap(self.wait_any([job]))

    def end_all(self, why, seconds=60):
        # A second signal ends the command at once.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        print(f"\n== {why}: ending every job started", flush=True)
        with self._lock:
            self.interrupted = True
            self._ending = True
            signalled = [job for job in self._started if job.status is None]
            for job in signalled:
                job.send_to_group(signal.SIGTERM)

        def left():
            return [pid for job in signalled for pid in group_members(job.pid)]

        try:
            wait_until(seconds, "end of every job", lambda: not left(), every=0.2)
        except AssertionError:
            print(f"== still running after {seconds} s: "
                  + " ".join(f"{pid} {command_line(pid)}" for pid in left()), flush=True)


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as words:
            return words.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"
