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
# A phase that fails does not stop the others. The end is a summary line per
# phase, and the status is 1 if any phase failed.
# Needs no display and no sound card: it starts its own X servers and
# PipeWire sessions.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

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

# run_tests PRESET: its tests. The fuzzer takes all the time it is given on
# one core; niced, it leaves the pace-judged tests the machine when the
# machine is small.
run_tests() {
  case $1 in
    fuzz) nice -n 10 ctest --preset fuzz ;;
    *) ctest --preset "$1" -j "$jobs" ;;
  esac
}

timed() {
  local label=$1 started=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - started)) s"
}

timed "packages" ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
for preset in "${presets[@]}"; do
  build "$preset"
done

# The test runs, side by side, each into its own log; a log is shown whole
# as soon as its run ends.
declare -A log_of preset_of started_at
for preset in "${presets[@]}"; do
  [ "${outcome[$preset]}" = built ] || continue
  log_of[$preset]=$KAKERU_ROOT/build-$preset/test-run.log
  started_at[$preset]=$SECONDS
  run_tests "$preset" >"${log_of[$preset]}" 2>&1 &
  preset_of[$!]=$preset
done
echo "== running ${#preset_of[@]} test runs side by side, $jobs tests at a time each"
while [ ${#preset_of[@]} -gt 0 ]; do
  status=0
  wait -n -p finished "${!preset_of[@]}" || status=$?
  preset=${preset_of[$finished]}
  unset "preset_of[$finished]"
  seconds[$preset]=$((seconds[$preset] + SECONDS - started_at[$preset]))
  if [ $status -eq 0 ]; then outcome[$preset]=passed; else outcome[$preset]=failed; fi
  echo
  echo "== ${phase_name[$preset]} (preset $preset): ${log_of[$preset]}"
  cat "${log_of[$preset]}"
done

echo
failed=0
for preset in "${presets[@]}"; do
  printf '== %-24s %-16s %4d s (build and run; preset %s)\n' \
    "${phase_name[$preset]}:" "${outcome[$preset]}" "${seconds[$preset]}" "$preset"
  [ "${outcome[$preset]}" = passed ] || failed=1
done
echo "== all phases: $((SECONDS - started_all)) s"
exit $failed
