"""The processes a test starts: each in a session, and so a process group,
of its own, watched through a pidfd, and ended by that group with a
deadline.

A group is signalled only while its leader has not been reaped: until then
the leader, a zombie at worst, holds the group's number, so no other
process can have it. That one rule lives in Process._signal_group, the only
place here that sends a signal.

What a process leaves in its group is killed when it is reaped, but for one
started with `leaves` set: a wine program, whose group holds the programs
it started for its wine server (which end them, and which ends them all
when it ends itself).
"""
import os
import select
import signal
import subprocess
import sys
import tempfile

from .waiting import wait_until


class Process:
    """A program of the test's own. Its output goes to `log` (a path), or to
    a pipe with stdout=subprocess.PIPE."""

    def __init__(self, name, argv, *, log=None, env=None, cwd=None,
                 stdin=subprocess.DEVNULL, stdout=None, stderr=None, pass_fds=(), leaves=False):
        self.name = name
        self.leaves = leaves
        self.argv = [str(word) for word in argv]
        self.log = log
        out = open(log, "wb") if log is not None else stdout
        try:
            self._popen = subprocess.Popen(
                self.argv, stdin=stdin, stdout=out,
                stderr=subprocess.STDOUT if log is not None else stderr,
                env=env, cwd=cwd, pass_fds=pass_fds, start_new_session=True)
        finally:
            if log is not None:
                out.close()
        self.pid = self._popen.pid
        self._pidfd = os.pidfd_open(self.pid)
        self.status = None

    @property
    def stdin(self):
        return self._popen.stdin

    @property
    def stdout(self):
        return self._popen.stdout

    def runs(self):
        """Whether it still runs; a zombie does not. Never reaps it."""
        if self.status is not None:
            return False
        ended = os.waitid(os.P_PIDFD, self._pidfd, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        return ended is None

    def output(self):
        if self.log is None or not os.path.exists(self.log):
            return ""
        with open(self.log, encoding="utf-8", errors="replace") as text:
            return text.read()

    def send(self, signum):
        """Sends signum to this process alone, as a user's `kill` does."""
        signal.pidfd_send_signal(self._pidfd, signum)

    def send_to_group(self, signum):
        """Sends signum to its whole group, unless it has been reaped."""
        self._signal_group(signum)

    def fileno(self):
        """Its pidfd, readable once it has ended: select waits for the
        first of several to end. Only until it is reaped."""
        return self._pidfd

    def wait(self):
        """Waits for its end however long that takes, for a job bounded by
        time-outs of its own (a build, a ctest run), and gives its status."""
        if self.status is None:
            select.select([self._pidfd], [], [])
            self._reap()
        return self.status

    def ends_within(self, seconds):
        """Waits up to `seconds` for its end and gives its status (as a
        shell gives it: 128 + N for a signal N), or None if it did not end;
        one that hangs is shown (its threads' stacks) and killed."""
        if self.status is not None:
            return self.status
        try:
            wait_until(seconds, f"end of {self.name}", lambda: not self.runs(),
                       every=0.02)
        except AssertionError:
            print(f"{self.name} did not end within {seconds} s", file=sys.stderr)
            show_stacks(self.pid)
            self._signal_group(signal.SIGKILL)
            self._reap()
            return None
        return self._reap()

    def end(self, seconds=30, signum=signal.SIGTERM):
        """Ends its whole group: signum, and SIGKILL after `seconds`."""
        if self.status is None:
            self._signal_group(signum)
            self.ends_within(seconds)
        return self.status

    def _reap(self):
        # What else is left in the group goes with its leader.
        if not self.leaves:
            self._signal_group(signal.SIGKILL)
        code = self._popen.wait()
        os.close(self._pidfd)
        self.status = 128 - code if code < 0 else code
        return self.status

    def _signal_group(self, signum):
        if self.status is not None:
            return  # reaped: its group's number may be another's by now
        try:
            os.killpg(self.pid, signum)
        except ProcessLookupError:
            pass


def stat_fields(pid):
    """The fields of /proc/PID/stat after the name, from the state on
    (the name is in parentheses and may hold spaces), or None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(") ", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None


def pid_runs(pid):
    """Whether the process numbered pid runs, for a process that is not the
    test's own (a zombie does not): a look only, never a signal."""
    fields = stat_fields(pid)
    return fields is not None and fields[0] not in "ZX"


def group_members(group):
    """The processes of the process group numbered group that still run
    (zombies left out): a look only, never a signal."""
    members = []
    for entry in os.listdir("/proc"):
        fields = stat_fields(entry) if entry.isdigit() else None
        if fields is not None and fields[2] == str(group) and fields[0] not in "ZX":
            members.append(int(entry))
    return members


def show_stacks(pid):
    """The stack of each of pid's threads on stderr, with gdb."""
    try:
        comm = open(f"/proc/{pid}/comm").read().strip()
    except OSError:
        comm = "?"
    print(f"the threads of process {pid} ({comm}) before it is killed:", file=sys.stderr)
    result = run(["gdb", "-batch", "-p", pid, "-ex", "thread apply all bt"], 60,
                 check=False)
    for line in result.output.splitlines():
        print(f"  gdb: {line}", file=sys.stderr)


class Ran:
    def __init__(self, status, output):
        self.status = status
        self.output = output

    def __bool__(self):
        return self.status == 0


def run(argv, seconds, *, env=None, cwd=None, input=None, check=True, what=None, stderr=None,
        leaves=False):
    """Runs a short tool to its end, in a group of its own, and gives its
    status and its output (stdout, and stderr with stderr=subprocess.STDOUT;
    otherwise stderr goes to the test's own). A tool
    that has not ended within `seconds` is shown and killed. With check, a
    failure fails the test."""
    with tempfile.TemporaryFile() as out:
        tool = Process(what or os.path.basename(str(argv[0])), argv, env=env, cwd=cwd,
                       stdin=subprocess.PIPE if input is not None else subprocess.DEVNULL,
                       stdout=out, stderr=stderr, leaves=leaves)
        if input is not None:
            try:
                tool.stdin.write(input.encode())
                tool.stdin.close()
            except BrokenPipeError:
                pass
        status = tool.ends_within(seconds)
        out.seek(0)
        text = out.read().decode(errors="replace")
    if status is None:
        raise AssertionError(f"{tool.name} did not end within {seconds} s")
    if check and status != 0:
        raise AssertionError(f"{' '.join(tool.argv)} failed with status {status}: {text}")
    return Ran(status, text)


class Stack:
    """The processes a fixture starts, ended in the reverse order of their
    start."""

    def __init__(self):
        self._processes = []

    def start(self, *args, **kwargs):
        process = Process(*args, **kwargs)
        self._processes.append(process)
        return process

    def end_all(self, seconds=30):
        while self._processes:
            self._processes.pop().end(seconds)


def without_leak_check(env):
    """env with LeakSanitizer's check at the exit turned off (for a build
    with the sanitizers; it means nothing elsewhere)."""
    options = env.get("ASAN_OPTIONS")
    env["ASAN_OPTIONS"] = f"{options}:detect_leaks=0" if options else "detect_leaks=0"
