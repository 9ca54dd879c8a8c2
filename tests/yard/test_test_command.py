"""The test command's driver (scripts/test_command.py), run on stand-ins for
cmake, ctest and the programs' builds: its summary says what each phase
did, a run that tested nothing is no pass, and SIGINT or SIGTERM ends every
job it started."""
import os
import shutil
import signal
import textwrap

import pytest

from .processes import Process, pid_runs
from .waiting import wait_until

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# cmake: the test policy's own answer (-P); a configure makes the build
# folder; a build fails for the preset in FAILS_TO_BUILD.
CMAKE = """\
#!/bin/sh
case " $* " in *" -P "*) exec /usr/bin/cmake "$@" ;; esac
[ "$1" != --preset ] || mkdir -p "build-$2"
[ "$*" != "--build --preset ${FAILS_TO_BUILD:-}" ] || exit 1
"""
# ctest: keeps its own PID and its child's in STARTED, runs for SECONDS,
# writes the JUnit file asked for (a test that skipped itself for the label
# in SKIPPING_LABEL, none for the one in EMPTY_LABEL), and fails for the
# preset in FAILING_RUN.
CTEST = """\
#!/bin/sh
sleep "${SECONDS_OF_A_RUN:-0.1}" &
echo "$$ $!" >"$STARTED/ctest-$$"
wait
junit=
while [ $# -gt 0 ]; do
  case $1 in
    --output-junit) junit=$2 ;;
    --preset) preset=$2 ;;
    -L) label=$2 ;;
  esac
  shift
done
tests=4 skipped=0
[ "${label:-}" != "${SKIPPING_LABEL:-}" ] || skipped=1
[ "${label:-}" != "${EMPTY_LABEL:-}" ] || tests=0
[ -z "$junit" ] || echo "<testsuite tests=\\"$tests\\" skipped=\\"$skipped\\" disabled=\\"0\\"/>" >"$junit"
[ "$preset" != "${FAILING_RUN:-}" ]
"""
# nice, which starts each program's build: fails for the build script in
# FAILING_PROGRAM.
NICE = """\
#!/bin/sh
case " $* " in *"/${FAILING_PROGRAM:-none} "*) exit 1 ;; esac
"""

EVERY_PHASE = ["tests", "tests under sanitizers", "fuzzing", "Windows program", "Web program"]


@pytest.fixture
def command(work):
    """start(args, **environment): the driver in a copy of the tree that
    holds it and what it imports, with the stand-ins first on the PATH."""
    root = os.path.join(work, "root")
    for part in ("scripts/test_command.py", "scripts/test_command_jobs.py",
                 "cmake/test_policy.cmake", "tests/yard/__init__.py",
                 "tests/yard/processes.py", "tests/yard/waiting.py"):
        os.makedirs(os.path.dirname(os.path.join(root, part)), exist_ok=True)
        shutil.copy(os.path.join(SOURCE, part), os.path.join(root, part))
    stand_ins = os.path.join(work, "bin")
    os.mkdir(stand_ins)
    for name, text in (("cmake", CMAKE), ("ctest", CTEST), ("nice", NICE)):
        path = os.path.join(stand_ins, name)
        with open(path, "w") as script:
            script.write(textwrap.dedent(text))
        os.chmod(path, 0o755)
    started = os.path.join(work, "started")
    os.mkdir(started)
    runs = []

    def start(args=(), **environment):
        env = dict(os.environ, PATH=f"{stand_ins}:{os.environ['PATH']}", STARTED=started,
                   **environment)
        driver = Process("test_command", ["/usr/bin/python3", "-B", "-u",
                                          os.path.join(root, "scripts", "test_command.py"), *args],
                         log=os.path.join(work, f"driver-{len(runs)}.log"), env=env)
        runs.append(driver)
        return driver

    start.started = started
    yield start
    for driver in runs:
        driver.end(10)


def summary(output):
    """Each phase's outcome, from its summary line."""
    outcomes = {}
    for line in output.splitlines():
        for title in EVERY_PHASE:
            if line.startswith(f"== {title + ':':<24} "):
                outcomes[title] = line[28:].split("  ")[0].strip()
    return outcomes


PASSED = {title: "passed" for title in EVERY_PHASE}


@pytest.mark.parametrize("environment, args, outcomes, status", [
    pytest.param({}, [], PASSED, 0, id="every_phase_passes"),
    pytest.param({"FAILING_RUN": "asan-paced"}, [],
                 dict(PASSED, **{"tests under sanitizers": "failed (paced)"}), 1,
                 id="a_paced_run_fails"),
    pytest.param({"FAILS_TO_BUILD": "fuzz"}, [], dict(PASSED, fuzzing="failed to build"), 1,
                 id="the_fuzzer_does_not_build"),
    # The programs' tests need the tests preset's tools.
    pytest.param({"FAILS_TO_BUILD": "tests"}, [],
                 dict(PASSED, tests="failed to build", **{"Windows program": "failed",
                                                          "Web program": "failed"}), 1,
                 id="the_tools_do_not_build"),
    pytest.param({"FAILING_PROGRAM": "web-build.sh"}, [],
                 dict(PASSED, **{"Web program": "failed"}), 1, id="a_program_does_not_build"),
    pytest.param({"SKIPPING_LABEL": "web"}, [],
                 dict(PASSED, **{"Web program": "NOT RUN (skipped)"}), 0,
                 id="a_program_test_skips_itself"),
    pytest.param({"EMPTY_LABEL": "windows_program"}, [],
                 dict(PASSED, **{"Windows program": "NOT RUN (skipped)"}), 0,
                 id="a_program_run_finds_no_test"),
    pytest.param({}, ["--not-built", "windows", "only 2 cores and no Qt for it in the cache (/x)"],
                 dict(PASSED, **{"Windows program":
                                 "!!! NOT RUN: only 2 cores and no Qt for it in the cache (/x)"}),
                 0, id="a_program_not_built"),
])
def test_sums_up(command, environment, args, outcomes, status):
    driver = command(args, **environment)
    assert driver.ends_within(120) == status, driver.output()
    output = driver.output()
    assert summary(output) == outcomes, output
    assert output.rstrip().splitlines()[-1].startswith("== all phases: ")
    if args:
        assert ("== !!! THE WINDOWS PROGRAM IS NOT BUILT OR TESTED: only 2 cores and no Qt for"
                " it in the cache (/x).") in output.splitlines()[0]


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM], ids=["INT", "TERM"])
def test_a_signal_ends_every_job(command, signum):
    driver = command(SECONDS_OF_A_RUN="600")
    # The three runs of the first stage, and the programs' two.
    wait_until(60, "five test runs", lambda: len(os.listdir(command.started)) == 5,
               while_runs=driver)
    jobs = [int(pid) for name in os.listdir(command.started)
            for pid in open(os.path.join(command.started, name)).read().split()]
    driver.send(signum)
    assert driver.ends_within(30) == 130, driver.output()
    assert "== interrupted: ending every job started" in driver.output()
    wait_until(15, "the end of every job", lambda: not any(pid_runs(pid) for pid in jobs))
