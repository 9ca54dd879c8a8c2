# Sourced by test.sh: the whole program for Windows and the web program, each
# built and tested in the background beside the Linux builds and tests.
#
#   program_phase_prepare PHASE at the start, for every phase before any
#                               starts: decides to skip it, or installs its
#                               packages and apt's deb-src entry (apt is
#                               never run beside a build in the background)
#   program_phase_start PHASE   then builds it in the background (its build
#                               script, niced, a bounded number of jobs);
#                               the job's process group is
#                               program_phase_group[PHASE]
#   program_phases_tools_built OUTCOME
#                               once the tests preset is built: its tools
#                               (the probe, the judges) let the tests start
#   program_phase_finish PHASE  at the end: waits, shows the log, prints the
#                               summary line; returns 1 if it failed
#
# The two phases differ only in the rows of the tables below. The first
# build of Qt for Windows, or for WebAssembly, costs minutes of several cores
# (Windows: 10 on 15 busy cores with 7 jobs, 77 on two that two busy loops
# share; the web: about 8 on 5 cores); each is cached per machine
# afterwards. On fewer than four cores with a cold cache a phase is not
# started, so that the command stays within CI's time, and its tests do not
# run: the summary says so loudly, and they are not reported as passed.

readonly program_phases=(windows web)
declare -A program_phase_title=([windows]="Windows program" [web]="Web program")
declare -A program_phase_tested=([windows]="under wine" [web]="in Chromium")
declare -A program_phase_script=([windows]=windows-build.sh [web]=web-build.sh)
declare -A program_phase_deps=([windows]=windows-deps.sh [web]=web-deps.sh)
declare -A program_phase_cached=([windows]=windows_deps_cached [web]=web_qt_cached)
declare -A program_phase_cache=([windows]=WINDOWS_CACHE [web]=WEB_CACHE)
declare -A program_phase_jobs_variable=([windows]=KAKERU_WINDOWS_JOBS [web]=KAKERU_WEB_JOBS)
declare -A program_phase_build_variable=([windows]=KAKERU_WINDOWS_BUILD [web]=KAKERU_WEB_BUILD)
# The share of the cores each build takes (at least two): the Linux builds
# and tests come first, and a cold Qt build still ends within the command's
# time on 15 cores.
declare -A program_phase_core_share=([windows]=2 [web]=3)
declare -A program_phase_label=([windows]=windows_program [web]=web)
declare -A program_phase_tests_at_once=([windows]=3 [web]=1)
declare -A program_phase_group program_phase_skipped program_phase_started

# What each phase installs besides its build script's own list.
windows_phase_packages() { ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" nsis zip unzip imagemagick; }
web_phase_packages() { ensure_packages "${WEB_BUILD_PACKAGES[@]}"; }

program_phase_dir() { echo "$KAKERU_ROOT/build-$1"; }
program_phase_log() { echo "$(program_phase_dir "$1")/test-run.log"; }
program_phase_marker() { echo "$(program_phase_dir "$1")/.linux-tools-built"; }

program_phase_prepare() {
  local phase=$1
  # shellcheck source=/dev/null
  source "$KAKERU_ROOT/scripts/${program_phase_deps[$phase]}"
  mkdir -p "$(program_phase_dir "$phase")"
  rm -f "$(program_phase_marker "$phase")"
  if [ "$(nproc)" -lt 4 ] && ! "${program_phase_cached[$phase]}"; then
    local -n cache=${program_phase_cache[$phase]}
    program_phase_skipped[$phase]="only $(nproc) cores and no Qt for it in the cache ($cache)"
    echo "== !!! THE ${program_phase_title[$phase]^^} IS NOT BUILT OR TESTED: ${program_phase_skipped[$phase]}."
    echo "== !!! Run bash scripts/${program_phase_script[$phase]} once on this machine (it is cached), then this again."
    return 0
  fi
  "${phase}_phase_packages"
  # Both builds fetch Qt's source through apt's deb-src entry; a build that
  # finds none says why in its log.
  (mkdir -p "$WINDOWS_CACHE" && ensure_deb_src) ||
    echo "== Debian's source packages could not be added to apt: the ${program_phase_title[$phase]}'s build will fail"
}

program_phase_start() {
  local phase=$1
  [ -z "${program_phase_skipped[$phase]:-}" ] || return 0
  local jobs=$(( $(nproc) / program_phase_core_share[$phase] ))
  [ $jobs -ge 2 ] || jobs=2
  program_phase_started[$phase]=$SECONDS
  starts_group "program_phase_group[$phase]" program_phase_job "$phase" $jobs >"$(program_phase_log "$phase")" 2>&1
  echo "== building the ${program_phase_title[$phase]} in the background ($jobs jobs): $(program_phase_log "$phase")"
}

# The tests preset builds in an hour at most, even on two busy cores; the
# wait for it ends too if the test command is no longer there to say.
program_phase_tools_seconds=3600

# program_phase_job PHASE JOBS: the background job, its own process group.
program_phase_job() {
  set -e
  local phase=$1 jobs=$2 started=$SECONDS test_command=$$ marker
  marker=$(program_phase_marker "$phase")
  env "${program_phase_jobs_variable[$phase]}=$jobs" nice -n 10 \
    bash "$KAKERU_ROOT/scripts/${program_phase_script[$phase]}" "$(program_phase_dir "$phase")"
  echo "== the ${program_phase_title[$phase]} built in $((SECONDS - started)) s ($jobs jobs)"
  if ! polls_until --while-runs "$test_command" --every 1 $program_phase_tools_seconds test -e "$marker"; then
    echo "== no word from the tests preset's build within $program_phase_tools_seconds s"
    exit 1
  fi
  [ "$(cat "$marker")" = built ] || { echo "== the tests preset did not build: no tools to test with"; exit 1; }
  started=$SECONDS
  env "${program_phase_build_variable[$phase]}=$(program_phase_dir "$phase")" \
    ctest --preset tests -L "${program_phase_label[$phase]}" -j "${program_phase_tests_at_once[$phase]}" \
    --output-on-failure
  echo "== the ${program_phase_title[$phase]}'s tests ${program_phase_tested[$phase]}: $((SECONDS - started)) s"
}

# program_phases_tools_built OUTCOME: the tests preset's build outcome.
program_phases_tools_built() {
  local phase
  for phase in "${program_phases[@]}"; do
    [ -z "${program_phase_group[$phase]:-}" ] || echo "$1" >"$(program_phase_marker "$phase")"
  done
}

program_phase_finish() {
  local phase=$1 title="${program_phase_title[$1]}:"
  if [ -n "${program_phase_skipped[$phase]:-}" ]; then
    printf '== %-24s %s\n' "$title" "!!! NOT RUN: ${program_phase_skipped[$phase]}"
    return 0
  fi
  local status=0 outcome log
  log=$(program_phase_log "$phase")
  wait "${program_phase_group[$phase]}" || status=$?
  # A run that did not test anything (a tool or the build missing) is no pass.
  if [ $status -eq 0 ] && grep -q 'tests passed, 0 tests failed out of [1-9]' "$log" &&
     ! grep -q '\*\*\*Skipped' "$log"; then
    outcome=passed
  elif [ $status -eq 0 ]; then
    outcome="NOT RUN (skipped)"
  else
    outcome=failed
  fi
  echo
  echo "== ${program_phase_title[$phase]}: $log"
  cat "$log"
  printf '== %-24s %-16s %4d s (build and run %s; scripts/%s)\n' "$title" "$outcome" \
    "$((SECONDS - program_phase_started[$phase]))" "${program_phase_tested[$phase]}" "${program_phase_script[$phase]}"
  [ "$outcome" != failed ]
}
