# Sourced by test.sh: the whole program for Windows, built and tested beside
# the Linux builds and tests.
#
#   windows_phase_start        at the start: builds it in the background
#                              (scripts/windows-build.sh, niced, a bounded
#                              number of jobs), or decides to skip it; the
#                              job's process group is windows_phase_pid
#   windows_phase_tools_built  once the tests preset is built: its tools
#                              (the probe, the judge) let the tests start
#   windows_phase_finish       at the end: waits, shows the log, prints the
#                              summary line; returns 1 if it failed
#
# The first build of Qt for Windows costs minutes of every core (10 on 15
# busy cores with 7 jobs, 77 on two that two busy loops share; it is cached
# per machine afterwards). On fewer than four cores with a cold cache it is not
# started, so that the command stays within CI's time, and the Windows
# program's tests do not run: the summary says so loudly, and they are not
# reported as passed.

windows_phase_log=$KAKERU_ROOT/build-windows/test-run.log
windows_phase_marker=$KAKERU_ROOT/build-windows/.linux-tools-built
windows_phase_pid=
windows_phase_skipped=
windows_phase_started=

windows_phase_start() {
  # shellcheck source=windows-deps.sh
  source "$KAKERU_ROOT/scripts/windows-deps.sh"
  mkdir -p "$KAKERU_ROOT/build-windows"
  rm -f "$windows_phase_marker"
  if [ "$(nproc)" -lt 4 ] && ! windows_deps_cached; then
    windows_phase_skipped="only $(nproc) cores and no Qt for Windows in the cache ($WINDOWS_CACHE)"
    echo "== !!! THE WINDOWS PROGRAM IS NOT BUILT OR TESTED: $windows_phase_skipped."
    echo "== !!! Run bash scripts/windows-build.sh once on this machine (it is cached), then this again."
    return 0
  fi
  ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" nsis zip unzip imagemagick
  # Half the cores, at least two, niced: the Linux builds and tests come
  # first, and a cold Qt build (about an hour of one core) then still ends
  # within the command's time on 15 cores.
  local jobs=$(( $(nproc) / 2 ))
  [ $jobs -ge 2 ] || jobs=2
  windows_phase_started=$SECONDS
  starts_group windows_phase_pid windows_phase_job $jobs >"$windows_phase_log" 2>&1
  echo "== building the Windows program in the background ($jobs jobs): $windows_phase_log"
}

# The tests preset builds in an hour at most, even on two busy cores; the
# wait for it ends too if the test command is no longer there to say.
windows_phase_tools_seconds=3600

# windows_phase_job JOBS: the background job, its own process group.
windows_phase_job() {
  set -e
  local started=$SECONDS test_command=$$
  KAKERU_WINDOWS_JOBS=$1 nice -n 10 bash "$KAKERU_ROOT/scripts/windows-build.sh" "$KAKERU_ROOT/build-windows"
  echo "== the Windows program built in $((SECONDS - started)) s ($1 jobs)"
  if ! polls_until --while-runs "$test_command" --every 1 $windows_phase_tools_seconds test -e "$windows_phase_marker"; then
    echo "== no word from the tests preset's build within $windows_phase_tools_seconds s"
    exit 1
  fi
  [ "$(cat "$windows_phase_marker")" = built ] || { echo "== the tests preset did not build: no tools to test with"; exit 1; }
  started=$SECONDS
  KAKERU_WINDOWS_BUILD=$KAKERU_ROOT/build-windows \
    ctest --preset tests -L windows_program -j 3 --output-on-failure
  echo "== the Windows program's tests under wine: $((SECONDS - started)) s"
}

# windows_phase_tools_built OUTCOME: the tests preset's build outcome.
windows_phase_tools_built() {
  [ -n "$windows_phase_pid" ] || return 0
  echo "$1" >"$windows_phase_marker"
}

windows_phase_finish() {
  if [ -n "$windows_phase_skipped" ]; then
    printf '== %-24s %s\n' "Windows program:" "!!! NOT RUN: $windows_phase_skipped"
    return 0
  fi
  local status=0
  wait "$windows_phase_pid" || status=$?
  # A run that did not test anything (wine or the tools missing) is no pass.
  if [ $status -eq 0 ] && grep -q 'tests passed, 0 tests failed out of [1-9]' "$windows_phase_log" &&
     ! grep -q '\*\*\*Skipped' "$windows_phase_log"; then
    windows_phase_outcome=passed
  elif [ $status -eq 0 ]; then
    windows_phase_outcome="NOT RUN (skipped)"
  else
    windows_phase_outcome=failed
  fi
  echo
  echo "== Windows program: $windows_phase_log"
  cat "$windows_phase_log"
  printf '== %-24s %-16s %4d s (build and run under wine; scripts/windows-build.sh)\n' \
    "Windows program:" "$windows_phase_outcome" "$((SECONDS - windows_phase_started))"
  [ "$windows_phase_outcome" != failed ]
}
