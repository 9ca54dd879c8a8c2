# Sourced by test.sh: the web program, built and tested in headless
# Chromium beside the Linux builds and tests.
#
#   web_phase_start        at the start: builds it in the background
#                          (scripts/web-build.sh, niced, a bounded number of
#                          jobs), or decides to skip it
#   web_phase_tools_built  once the tests preset is built: its tools (the
#                          sound judge) let the tests start
#   web_phase_finish       at the end: waits, shows the log, prints the
#                          summary line; returns 1 if it failed
#
# The first build of Qt for WebAssembly costs minutes of several cores
# (about 8 on 5 cores; it is cached per machine afterwards). On fewer than
# four cores with a cold cache it is not started, so that the command stays
# within CI's time, and the web program's tests do not run: the summary says
# so loudly, and they are not reported as passed.

web_phase_log=$KAKERU_ROOT/build-web/test-run.log
web_phase_marker=$KAKERU_ROOT/build-web/.linux-tools-built
web_phase_pid=
web_phase_skipped=
web_phase_started=

web_phase_start() {
  # shellcheck source=web-deps.sh
  source "$KAKERU_ROOT/scripts/web-deps.sh"
  mkdir -p "$KAKERU_ROOT/build-web"
  rm -f "$web_phase_marker"
  if [ "$(nproc)" -lt 4 ] && ! web_qt_cached; then
    web_phase_skipped="only $(nproc) cores and no Qt for WebAssembly in the cache ($WEB_CACHE)"
    echo "== !!! THE WEB PROGRAM IS NOT BUILT OR TESTED: $web_phase_skipped."
    echo "== !!! Run bash scripts/web-build.sh once on this machine (it is cached), then this again."
    return 0
  fi
  ensure_packages "${WEB_BUILD_PACKAGES[@]}"
  # A third of the cores, at least two, niced: the Linux builds and tests
  # come first.
  local jobs=$(( $(nproc) / 3 ))
  [ $jobs -ge 2 ] || jobs=2
  web_phase_started=$SECONDS
  (
    set -e
    started=$SECONDS
    KAKERU_WEB_JOBS=$jobs nice -n 10 bash "$KAKERU_ROOT/scripts/web-build.sh" "$KAKERU_ROOT/build-web"
    echo "== the web program built in $((SECONDS - started)) s ($jobs jobs)"
    until [ -e "$web_phase_marker" ]; do sleep 1; done
    [ "$(cat "$web_phase_marker")" = built ] || { echo "== the tests preset did not build: no tools to test with"; exit 1; }
    started=$SECONDS
    KAKERU_WEB_BUILD=$KAKERU_ROOT/build-web ctest --preset tests -L web --output-on-failure
    echo "== the web program's tests in Chromium: $((SECONDS - started)) s"
  ) >"$web_phase_log" 2>&1 &
  web_phase_pid=$!
  echo "== building the web program in the background ($jobs jobs): $web_phase_log"
}

# web_phase_tools_built OUTCOME: the tests preset's build outcome.
web_phase_tools_built() {
  [ -n "$web_phase_pid" ] || return 0
  echo "$1" >"$web_phase_marker"
}

web_phase_finish() {
  if [ -n "$web_phase_skipped" ]; then
    printf '== %-24s %s\n' "Web program:" "!!! NOT RUN: $web_phase_skipped"
    return 0
  fi
  local status=0 outcome
  wait "$web_phase_pid" || status=$?
  # A run that did not test anything (no browser, no build) is no pass.
  if [ $status -eq 0 ] && grep -q 'tests passed, 0 tests failed out of [1-9]' "$web_phase_log" &&
     ! grep -q '\*\*\*Skipped' "$web_phase_log"; then
    outcome=passed
  elif [ $status -eq 0 ]; then
    outcome="NOT RUN (skipped)"
  else
    outcome=failed
  fi
  echo
  echo "== Web program: $web_phase_log"
  cat "$web_phase_log"
  printf '== %-24s %-16s %4d s (build and run in Chromium; scripts/web-build.sh)\n' \
    "Web program:" "$outcome" "$((SECONDS - web_phase_started))"
  [ "$outcome" != failed ]
}
