"""The test command once scripts/test.sh has installed what it needs: builds
the presets tests, asan and fuzz one after another, runs their tests side by
side in two stages, builds and tests the whole program for Windows and the
web program in the background meanwhile, and sums up, one line per phase.

    python3 -B -u scripts/test_command.py --since EPOCH [--not-built PROGRAM REASON]...

EPOCH is when the command started (the summary's "all phases"); a program
named with --not-built (windows, web) is neither built nor tested, for
REASON. The status is 1 if any phase failed, 130 on SIGINT or SIGTERM,
which end every job it started first.
"""
import argparse
import os
import signal
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))

from test_command_jobs import Interrupted, Jobs  # noqa: E402
from yard.processes import run  # noqa: E402
from yard.waiting import wait_until  # noqa: E402

# The phases, in the order of the summary: a configure and build preset each.
PHASES = {"tests": "tests", "asan": "tests under sanitizers", "fuzz": "fuzzing"}
# The test runs of each stage, a test preset each, named after its phase.
STAGES = {"unpaced": ["tests-unpaced", "asan-unpaced", "fuzz"],
          "paced": ["tests-paced", "asan-paced"]}


class Program:
    """The whole program for Windows or the web program: one row each of
    what tells them apart."""

    def __init__(self, name, title, tested, label, tests_at_once, core_share):
        self.name = name
        self.title = title
        self.tested = tested  # how its tests run, for the summary
        self.label = label  # its tests' ctest label
        self.tests_at_once = tests_at_once
        # The share of the cores its build takes (at least two): the Linux
        # builds and tests come first, and a cold Qt build still ends
        # within the command's time on 15 cores.
        self.core_share = core_share
        self.script = f"{name}-build.sh"
        self.variable = f"KAKERU_{name.upper()}"  # _JOBS for the build, _BUILD for the tests
        self.folder = os.path.join(ROOT, f"build-{name}")
        self.log = os.path.join(self.folder, "test-run.log")
        self.results = os.path.join(self.folder, "test-results.xml")


PROGRAMS = [Program("windows", "Windows program", "under wine", "windows_program", 3, 2),
            Program("web", "Web program", "in Chromium", "web", 1, 3)]

# The tests preset builds in an hour at most, even on two busy cores.
TOOLS_SECONDS = 3600


def cores():
    """The cores this process may use: taskset's choice, which CMake's own
    count does not see."""
    return len(os.sched_getaffinity(0))


def seconds_since(started):
    return int(time.monotonic() - started)


def show(path):
    """A log, whole."""
    sys.stdout.flush()
    with open(path, "rb") as log:
        sys.stdout.buffer.write(log.read())
    sys.stdout.flush()


class Tools:
    """The tests preset's build outcome, once known: its tools (the probe,
    the judges) are what the programs' tests run with."""

    def __init__(self):
        self.outcome = None


class ProgramPhase:
    """One program built and tested in the background, in a thread of its
    own that starts each of its commands as a job, into its log."""

    def __init__(self, program, jobs, tools):
        self.program = program
        self.jobs = jobs
        self.tools = tools
        self.status = None
        self.started = time.monotonic()
        self._done = os.eventfd(0)
        self.build_jobs = max(2, cores() // program.core_share)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def fileno(self):
        """Readable once the phase has ended (for Jobs.wait_any)."""
        return self._done

    def _run(self):
        os.makedirs(self.program.folder, exist_ok=True)
        with open(self.program.log, "wb", buffering=0) as log:
            try:
                self.status = self._build_and_test(log)
            except Interrupted:
                self.status = 130
            except Exception as error:  # said in its log: the phase failed
                log.write(f"== the {self.program.title}'s phase failed: {error!r}\n".encode())
                self.status = 1
        os.eventfd_write(self._done, 1)

    def _build_and_test(self, log):
        program = self.program

        def say(line):
            log.write(f"{line}\n".encode())

        started = time.monotonic()
        env = dict(os.environ, **{f"{program.variable}_JOBS": str(self.build_jobs)})
        build = self.jobs.start(program.script, ["nice", "-n", "10", "bash",
                                                 os.path.join(ROOT, "scripts", program.script),
                                                 program.folder],
                                env=env, stdout=log, stderr=subprocess.STDOUT)
        if self.jobs.wait(build) != 0:
            return 1
        say(f"== the {program.title} built in {seconds_since(started)} s ({self.build_jobs} jobs)")
        try:
            outcome = wait_until(TOOLS_SECONDS, "word from the tests preset's build",
                                 lambda: self.tools.outcome, every=1)
        except AssertionError:
            say(f"== no word from the tests preset's build within {TOOLS_SECONDS} s")
            return 1
        if outcome != "built":
            say("== the tests preset did not build: no tools to test with")
            return 1
        started = time.monotonic()
        if os.path.exists(program.results):
            os.remove(program.results)
        env = dict(os.environ, **{f"{program.variable}_BUILD": program.folder})
        tests = self.jobs.start("ctest", ["ctest", "--preset", "tests", "-L", program.label,
                                          "-j", str(program.tests_at_once), "--output-on-failure",
                                          "--output-junit", program.results],
                                env=env, stdout=log, stderr=subprocess.STDOUT)
        status = self.jobs.wait(tests)
        say(f"== the {program.title}'s tests {program.tested}: {seconds_since(started)} s")
        return status

    def outcome(self):
        """passed, failed, or NOT RUN (skipped) for a run that tested
        nothing: no test, or one that skipped itself (a tool or the build
        missing)."""
        if self.status != 0:
            return "failed"
        try:
            suite = ElementTree.parse(self.program.results).getroot()
        except (OSError, ElementTree.ParseError):
            return "NOT RUN (skipped)"
        tests, skipped, disabled = (int(suite.get(count, "0"))
                                    for count in ("tests", "skipped", "disabled"))
        return "passed" if tests > 0 and skipped == 0 and disabled == 0 else "NOT RUN (skipped)"


def summary_line(title, rest):
    return f"== {title + ':':<24} {rest}"


class TestCommand:
    def __init__(self, jobs, not_built):
        self.jobs = jobs
        self.not_built = not_built
        self.outcome = {}
        self.seconds = {}
        self.failed_stages = {phase: [] for phase in PHASES}
        self.fuzz_seconds = os.environ.get("KAKERU_FUZZ_SECONDS", "60")

    def run(self):
        for name, reason in self.not_built.items():
            program = next(program for program in PROGRAMS if program.name == name)
            print(f"== !!! THE {program.title.upper()} IS NOT BUILT OR TESTED: {reason}.")
            print(f"== !!! Run bash scripts/{program.script} once on this machine (it is cached),"
                  " then this again.")
        # The programs build in the background meanwhile, and their tests
        # run (under wine, in Chromium) once the tests preset has built
        # their tools.
        tools = Tools()
        programs = {}
        for program in PROGRAMS:
            if program.name not in self.not_built:
                programs[program.name] = ProgramPhase(program, self.jobs, tools)
                print(f"== building the {program.title} in the background"
                      f" ({programs[program.name].build_jobs} jobs): {program.log}")
        for phase in PHASES:
            self.build(phase)
            if phase == "tests":
                tools.outcome = self.outcome["tests"]
        for stage in STAGES:
            self.run_stage(stage)
        return self.sum_up(programs)

    def build(self, preset):
        """Configures and builds it; the outcome is noted, never fatal."""
        started = time.monotonic()
        options = [f"-DKAKERU_FUZZ_SECONDS={self.fuzz_seconds}"] if preset == "fuzz" else []
        configure = self.jobs.start("cmake", ["cmake", "--preset", preset, *options],
                                    stdout=subprocess.DEVNULL)
        built = (self.jobs.wait(configure) == 0 and
                 self.jobs.wait(self.jobs.start("cmake", ["cmake", "--build", "--preset",
                                                          preset])) == 0)
        self.outcome[preset] = "built" if built else "failed to build"
        self.seconds[preset] = seconds_since(started)
        print(f"== build {PHASES[preset]}: {self.outcome[preset]} in {self.seconds[preset]} s")

    def run_stage(self, stage):
        """The stage's test runs of the builds that built, side by side,
        each into its own log; a log is shown whole as soon as its run
        ends. A run that fails marks its phase failed; the others go on."""
        at_once = run(["cmake", f"-DSTAGE={stage}", f"-DCORES={cores()}", "-P",
                       os.path.join(ROOT, "cmake", "test_policy.cmake")], 60).output.strip()
        running = {}
        for preset in STAGES[stage]:
            phase = preset.split("-")[0]
            if self.outcome[phase] != "built":
                continue
            log = os.path.join(ROOT, f"build-{phase}", f"test-run-{stage}.log")
            job = self.jobs.start("ctest", ["ctest", "--preset", preset, "-j", at_once], log=log)
            running[job] = (preset, phase, time.monotonic())
        print(f"== the {stage} tests: {len(running)} test runs side by side,"
              f" {at_once} tests at a time in each")
        while running:
            job = self.jobs.wait_any(running)
            preset, phase, started = running.pop(job)
            self.seconds[phase] += seconds_since(started)
            if self.jobs.reap(job) != 0:
                self.failed_stages[phase].append(stage)
            print(f"\n== {PHASES[phase]}, {stage} (test preset {preset}): {job.log}")
            show(job.log)

    def sum_up(self, programs):
        print()
        failed = False
        for phase, name in PHASES.items():
            outcome = self.outcome[phase]
            if outcome == "built":
                stages = self.failed_stages[phase]
                outcome = f"failed ({' '.join(stages)})" if stages else "passed"
            print(summary_line(name, f"{outcome:<16} {self.seconds[phase]:4d} s"
                                     f" (build and run; preset {phase})"))
            failed |= outcome != "passed"
        for program in PROGRAMS:
            if program.name in self.not_built:
                print(summary_line(program.title,
                                   f"!!! NOT RUN: {self.not_built[program.name]}"))
                continue
            phase = programs[program.name]
            self.jobs.wait_any([phase])
            outcome = phase.outcome()
            print(f"\n== {program.title}: {program.log}")
            show(program.log)
            print(summary_line(program.title, f"{outcome:<16} {seconds_since(phase.started):4d} s"
                                              f" (build and run {program.tested};"
                                              f" scripts/{program.script})"))
            failed |= outcome == "failed"
        return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description="The test command, after its installs.")
    parser.add_argument("--since", type=float, default=time.time(),
                        help="when the command started, in seconds since the epoch")
    parser.add_argument("--not-built", nargs=2, action="append", default=[],
                        metavar=("PROGRAM", "REASON"),
                        help="a program (windows, web) neither built nor tested")
    arguments = parser.parse_args()
    not_built = dict(arguments.not_built)
    unknown = set(not_built) - {program.name for program in PROGRAMS}
    if unknown:
        parser.error(f"no such program: {', '.join(sorted(unknown))} (windows, web)")
    jobs = Jobs(ROOT)
    try:
        status = TestCommand(jobs, not_built).run()
    except Interrupted:
        jobs.end_all("interrupted")
        return 130
    except BaseException:
        jobs.end_all("the test command failed")
        raise
    print(f"== all phases: {int(time.time() - arguments.since)} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
