#!/usr/bin/env bash
# The test command: installs what is missing, builds KAKERU three times (the
# CMake presets of CMakePresets.json, one after another), runs the three
# builds' tests side by side, and sums up, one line per phase:
#   tests                   every test, and the benchmarks' quick check
#   tests under sanitizers  every test again, under AddressSanitizer and
#                           UndefinedBehaviorSanitizer (preset asan)
#   fuzzing                 the game logic under libFuzzer for a bounded time
#                           (KAKERU_FUZZ_SECONDS, default 60; preset fuzz)
# Which tests run in which stage, and how many at once, is the test policy:
# cmake/test_policy.cmake. Each run is a test preset that can be run alone.
# A phase that fails does not stop the others; the status is 1 if any failed.
# Needs no display and no sound card: it starts its own X servers and
# PipeWire sessions. Ctrl-C (SIGINT) or SIGTERM ends every job it started,
# the Windows and web phases' too, and then the command (status 130).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$KAKERU_ROOT/testing/poll.sh"
source "$KAKERU_ROOT/scripts/program-phases.sh"

TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool x11-xkb-utils clang libclang-rt-14-dev)
# The end-to-end tests' probe: real key events and window messages.
TEST_PACKAGES+=(libx11-dev libxtst-dev)
# The install and Debian package checks.
TEST_PACKAGES+=(dpkg-dev desktop-file-utils appstream file x11-utils lintian)
# Native Wayland: a headless compositor, its screenshots, Qt's Wayland plugin
# and the virtual keyboard client.
TEST_PACKAGES+=(sway grim jq qt6-wayland libwayland-dev libxkbcommon-dev)
# The sounds heard through a private PipeWire, as on a desktop: the servers,
# their session bus, and pactl and parec to set up the sink and record it;
# Debian's own PulseAudio server in its place, and ALSA's pulse plugin.
TEST_PACKAGES+=(pipewire wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
TEST_PACKAGES+=(pulseaudio libasound2-plugins)
# The benchmarks' quick check that they still run.
TEST_PACKAGES+=(libxdamage-dev)
# The Windows build of the rules and the loader, and wine to run its tests.
TEST_PACKAGES+=(g++-mingw-w64-x86-64 googletest wine64)
# The end-to-end check that a Wayland display that is not there is reported.
TEST_PACKAGES+=(qt6-wayland)
# The about box as a screen reader meets it: the accessibility bus and a D-Bus client.
TEST_PACKAGES+=(at-spi2-core dbus-daemon python3-dbus)
# A game by ear: the screen reader orca, speech-dispatcher with espeak-ng, pgrep
# (orca looks for other orcas with it) and the locale sources for ja_JP.UTF-8.
TEST_PACKAGES+=(orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng procps locales)
# The icons at scale 2: xprop reads the window icon, ImageMagick measures the picture.
TEST_PACKAGES+=(x11-utils imagemagick)
# The stacks of a KAKERU that does not end when asked, shown before it is killed.
TEST_PACKAGES+=(gdb)
# The end-to-end harness, its fixtures and tables of cases (tests/yard/),
# and the web program in a real browser: Chromium driven by selenium from it.
TEST_PACKAGES+=(python3-pytest chromium chromium-driver python3-selenium)
FUZZ_SECONDS=${KAKERU_FUZZ_SECONDS:-60}

# The phases, in the order of the summary: a configure and build preset each.
phases=(tests asan fuzz)
declare -A phase_name=([tests]="tests" [asan]="tests under sanitizers" [fuzz]="fuzzing")
# Extra configure options, by preset.
declare -A configure_options=([tests]="" [asan]="" [fuzz]="-DKAKERU_FUZZ_SECONDS=$FUZZ_SECONDS")
# The test runs of each stage, a test preset each, named after its phase.
readonly stages=(unpaced paced)
declare -A runs_of=([unpaced]="tests-unpaced asan-unpaced fuzz" [paced]="tests-paced asan-paced")

declare -A outcome seconds failed_stages
started_all=$SECONDS

# Every job is a process group of its own (starts_group), and a signal to
# this script ends them all: SIGTERM to each group, whose tests end their
# own servers on it, then a wait until no process of any is left.
jobs_started=()
ends_every_job() {
  trap - INT TERM
  echo
  echo "== interrupted: ending every job started"
  local group deadline=$((SECONDS + 60)) signalled=()
  # A group whose leader has ended is not signalled: its number may be
  # another's by now.
  for group in "${jobs_started[@]}"; do
    ! signals_group TERM "$group" || signalled+=($group)
  done
  for group in "${signalled[@]}"; do
    while pgrep -g "$group" >/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    ! pgrep -g "$group" >/dev/null || echo "== still running after 60 s: $(pgrep -a -g "$group" | tr '\n' ' ')"
  done
  exit 130
}
trap ends_every_job INT TERM

# runs_as_job COMMAND...: COMMAND as a job (above), waited for.
runs_as_job() {
  local group status=0
  starts_group group "$@"
  jobs_started+=($group)
  wait "$group" || status=$?
  return $status
}

# tests_at_once STAGE: ctest's -j for one run of that stage, on the cores
# this process may use (nproc follows taskset; CMake's own count does not).
tests_at_once() {
  cmake -DSTAGE="$1" -DCORES="$(nproc)" -P "$KAKERU_ROOT/cmake/test_policy.cmake"
}

# build PRESET: configures and builds it; the outcome is noted, never fatal.
build() {
  local preset=$1 started=$SECONDS
  # shellcheck disable=SC2086 # the options are words on purpose
  if runs_as_job cmake --preset "$preset" ${configure_options[$preset]} >/dev/null &&
     runs_as_job cmake --build --preset "$preset"; then
    outcome[$preset]=built
  else
    outcome[$preset]="failed to build"
  fi
  seconds[$preset]=$((SECONDS - started))
  echo "== build ${phase_name[$preset]}: ${outcome[$preset]} in ${seconds[$preset]} s"
}

log_of() { echo "$KAKERU_ROOT/build-$1/test-run-$2.log"; }

# run_stage STAGE: the stage's test runs of the builds that built, side by
# side, each into its own log; a log is shown whole as soon as its run ends.
# A run that fails marks its phase failed; the other runs go on.
run_stage() {
  local stage=$1 jobs run phase finished status group
  local -A run_of started_at
  jobs=$(tests_at_once "$stage")
  for run in ${runs_of[$stage]}; do
    phase=${run%%-*}
    [ "${outcome[$phase]}" = built ] || continue
    started_at[$run]=$SECONDS
    starts_group group ctest --preset "$run" -j "$jobs" >"$(log_of "$phase" "$stage")" 2>&1
    jobs_started+=($group)
    run_of[$group]=$run
  done
  echo "== the $stage tests: ${#run_of[@]} test runs side by side, $jobs tests at a time in each"
  while [ ${#run_of[@]} -gt 0 ]; do
    status=0
    wait -n -p finished "${!run_of[@]}" || status=$?
    run=${run_of[$finished]}
    phase=${run%%-*}
    unset "run_of[$finished]"
    seconds[$phase]=$((seconds[$phase] + SECONDS - started_at[$run]))
    [ $status -eq 0 ] || failed_stages[$phase]+="$stage "
    echo
    echo "== ${phase_name[$phase]}, $stage (test preset $run): $(log_of "$phase" "$stage")"
    cat "$(log_of "$phase" "$stage")"
  done
}

# Install.
started=$SECONDS
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
echo "== packages: $((SECONDS - started)) s"

# Build. The whole program for Windows and the web program build in the
# background meanwhile, and their tests run (under wine, in Chromium) once
# the tests preset has built their tools.
for program_phase in "${program_phases[@]}"; do
  program_phase_prepare "$program_phase"
done
for program_phase in "${program_phases[@]}"; do
  program_phase_start "$program_phase"
  [ -z "${program_phase_group[$program_phase]:-}" ] || jobs_started+=(${program_phase_group[$program_phase]})
done
for phase in "${phases[@]}"; do
  build "$phase"
  [ "$phase" != tests ] || program_phases_tools_built "${outcome[tests]}"
done

# Run side by side.
for stage in "${stages[@]}"; do
  run_stage "$stage"
done

# Sum up.
echo
failed=0
for phase in "${phases[@]}"; do
  if [ "${outcome[$phase]}" = built ]; then
    if [ -z "${failed_stages[$phase]:-}" ]; then
      outcome[$phase]=passed
    else
      outcome[$phase]="failed (${failed_stages[$phase]% })"
    fi
  fi
  printf '== %-24s %-16s %4d s (build and run; preset %s)\n' \
    "${phase_name[$phase]}:" "${outcome[$phase]}" "${seconds[$phase]}" "$phase"
  [ "${outcome[$phase]}" = passed ] || failed=1
done
for program_phase in "${program_phases[@]}"; do
  program_phase_finish "$program_phase" || failed=1
done
echo "== all phases: $((SECONDS - started_all)) s"
exit $failed
