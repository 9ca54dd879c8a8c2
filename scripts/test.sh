#!/usr/bin/env bash
# Builds KAKERU with its tests (installing what is missing) and runs three
# phases, each a CMake preset (CMakePresets.json) that can be run alone:
#   tests                   every test, and the benchmarks' quick check
#   tests under sanitizers  every test again, under AddressSanitizer and
#                           UndefinedBehaviorSanitizer (preset asan)
#   fuzzing                 the game logic under libFuzzer for a bounded time
#                           (KAKERU_FUZZ_SECONDS, default 60; preset fuzz)
# The three builds come first, one after another; then the three test runs go
# side by side, since the end-to-end tests mostly wait on real-time games.
# The tests that judge the machine's pace (label `paced`: keys at a fixed
# rate, sound heard in real time, RSS) wait until everything else has ended,
# and then run one at a time in each build.
# A phase that fails does not stop the others. The end is a summary line per
# phase, and the status is 1 if any phase failed.
# Needs no display and no sound card: it starts its own X servers and
# PipeWire sessions.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$KAKERU_ROOT/scripts/windows-phase.sh"

TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool x11-xkb-utils clang libclang-rt-14-dev)
# The end-to-end tests' probe: real key events and window messages.
TEST_PACKAGES+=(libx11-dev libxtst-dev)
# The install and Debian package checks.
TEST_PACKAGES+=(dpkg-dev desktop-file-utils appstream file x11-utils lintian)
# Native Wayland: a headless compositor, its screenshots, Qt's Wayland plugin
# and the virtual keyboard client.
TEST_PACKAGES+=(sway grim jq qt6-wayland libwayland-dev libxkbcommon-dev)
# The sounds heard through a private PipeWire, as on a desktop: the servers,
# their session bus, and pactl and parec to set up the sink and record it.
TEST_PACKAGES+=(pipewire wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
# The benchmarks' quick check that they still run.
TEST_PACKAGES+=(libxdamage-dev)
# The Windows build of the rules and the loader, and wine to run its tests.
TEST_PACKAGES+=(g++-mingw-w64-x86-64 googletest wine64)
# The end-to-end check that a Wayland display that is not there is reported.
TEST_PACKAGES+=(qt6-wayland)
# The about box as a screen reader meets it: the accessibility bus and a D-Bus client.
TEST_PACKAGES+=(at-spi2-core dbus-daemon python3-dbus)
FUZZ_SECONDS=${KAKERU_FUZZ_SECONDS:-60}

readonly presets=(tests asan fuzz)
declare -A phase_name=([tests]="tests" [asan]="tests under sanitizers" [fuzz]="fuzzing")
# Extra configure options, by preset.
declare -A configure_options=([tests]="" [asan]="" [fuzz]="-DKAKERU_FUZZ_SECONDS=$FUZZ_SECONDS")

# Tests per run: the end-to-end tests sleep through most of their games, so
# twice as many as there are cores keep the machine busy without crowding it.
# Two runs go at once, and the pace-judged tests hold a lock within each.
jobs=$((2 * $(nproc) + 2))
# The paced tests run one at a time in each build, or two at a time on four
# cores or more, where the long and light one has a lane of its own
# (tests/end_to_end.cmake).
paced_jobs=1
[ "$(nproc)" -lt 4 ] || paced_jobs=2

declare -A outcome seconds
started_all=$SECONDS

# build PRESET: configures and builds it; the outcome is noted, never fatal.
build() {
  local preset=$1 started=$SECONDS
  # shellcheck disable=SC2086 # the options are words on purpose
  if cmake --preset "$preset" ${configure_options[$preset]} >/dev/null &&
     cmake --build --preset "$preset"; then
    outcome[$preset]=built
  else
    outcome[$preset]="failed to build"
  fi
  seconds[$preset]=$((SECONDS - started))
  echo "== build ${phase_name[$preset]}: ${outcome[$preset]} in ${seconds[$preset]} s"
}

# run_tests PRESET STAGE: its tests of that stage. The fuzzer takes all the
# time it is given on one core; niced, it leaves the others the machine when
# the machine is small.
run_tests() {
  case $1:$2 in
    fuzz:unpaced) nice -n 10 ctest --preset fuzz ;;
    fuzz:paced) ;;
    *:unpaced) ctest --preset "$1" -j "$jobs" -LE paced ;;
    *:paced) ctest --preset "$1" -L paced -j "$paced_jobs" ;;
  esac
}

timed() {
  local label=$1 started=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - started)) s"
}

timed "packages" ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The whole program for Windows builds in the background meanwhile, and its
# tests run under wine once the tests preset has built their tools.
windows_phase_start
for preset in "${presets[@]}"; do
  build "$preset"
  [ "$preset" != tests ] || windows_phase_tools_built "${outcome[tests]}"
done

# run_stage STAGE: the builds' test runs of that stage, side by side, each
# into its own log; a log is shown whole as soon as its run ends. A run that
# fails marks its phase failed; the other runs go on.
declare -A log_of preset_of started_at failed_stages
run_stage() {
  local stage=$1 preset finished status
  for preset in "${presets[@]}"; do
    [ "${outcome[$preset]}" = built ] || continue
    log_of[$preset]=$KAKERU_ROOT/build-$preset/test-run-$stage.log
    started_at[$preset]=$SECONDS
    run_tests "$preset" "$stage" >"${log_of[$preset]}" 2>&1 &
    preset_of[$!]=$preset
  done
  echo "== running the $stage tests: ${#preset_of[@]} test runs side by side"
  while [ ${#preset_of[@]} -gt 0 ]; do
    status=0
    wait -n -p finished "${!preset_of[@]}" || status=$?
    preset=${preset_of[$finished]}
    unset "preset_of[$finished]"
    seconds[$preset]=$((seconds[$preset] + SECONDS - started_at[$preset]))
    [ $status -eq 0 ] || failed_stages[$preset]+="$stage "
    echo
    echo "== ${phase_name[$preset]} (preset $preset), $stage: ${log_of[$preset]}"
    cat "${log_of[$preset]}"
  done
}
echo "== $jobs tests at a time in each build; the paced ones $paced_jobs at a time, last"
run_stage unpaced
run_stage paced
for preset in "${presets[@]}"; do
  [ "${outcome[$preset]}" = built ] || continue
  if [ -z "${failed_stages[$preset]:-}" ]; then
    outcome[$preset]=passed
  else
    outcome[$preset]="failed (${failed_stages[$preset]% })"
  fi
done

echo
failed=0
for preset in "${presets[@]}"; do
  printf '== %-24s %-16s %4d s (build and run; preset %s)\n' \
    "${phase_name[$preset]}:" "${outcome[$preset]}" "${seconds[$preset]}" "$preset"
  [ "${outcome[$preset]}" = passed ] || failed=1
done
windows_phase_finish || failed=1
echo "== all phases: $((SECONDS - started_all)) s"
exit $failed
