#!/usr/bin/env bash
# Builds KAKERU with its tests (installing what is missing) and runs every
# test, then again with AddressSanitizer and UndefinedBehaviorSanitizer, then
# fuzzes the game logic for a bounded time (KAKERU_FUZZ_SECONDS, default 60).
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

# Leaks count as failures, undefined behaviour stops the program at once.
SANITIZER_ENV=(
  "ASAN_OPTIONS=detect_leaks=1"
  "LSAN_OPTIONS=suppressions=$KAKERU_ROOT/scripts/lsan-suppressions.txt:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
)

# timed LABEL COMMAND...: runs it and says how long it took.
timed() {
  local label=$1 started=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - started)) s"
}

# The benchmarks are built here too, so that a quick test sees that they still run.
run_tests() {
  configure_and_build "$KAKERU_ROOT/build-tests" -DKAKERU_BUILD_TESTS=ON -DKAKERU_BUILD_BENCH=ON
  ctest --test-dir "$KAKERU_ROOT/build-tests" --output-on-failure
}

run_tests_sanitized() {
  configure_and_build "$KAKERU_ROOT/build-asan" -DKAKERU_BUILD_TESTS=ON -DKAKERU_SANITIZE=ON
  env "${SANITIZER_ENV[@]}" ctest --test-dir "$KAKERU_ROOT/build-asan" --output-on-failure
}

# Only the fuzz target is built here: everything else is covered above.
run_fuzzer() {
  local build_dir=$KAKERU_ROOT/build-fuzz
  cmake -S "$KAKERU_ROOT" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DKAKERU_BUILD_TESTS=OFF -DKAKERU_FUZZ=ON
  cmake --build "$build_dir" --target kakeru_game_fuzzer
  mkdir -p "$build_dir/corpus"
  # libFuzzer reports every new input it keeps; the whole log is shown only
  # when a rule breaks, the summary otherwise.
  local log=$build_dir/fuzz.log
  if ! env "${SANITIZER_ENV[@]}" "$build_dir/game/tests/stress/kakeru_game_fuzzer" \
      -max_total_time="$FUZZ_SECONDS" -timeout=5 -print_final_stats=1 \
      -artifact_prefix="$build_dir/" "$build_dir/corpus" 2>"$log"; then
    cat "$log"
    return 1
  fi
  tail -n 8 "$log"
}

timed "packages" ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
timed "tests" run_tests
timed "tests under sanitizers" run_tests_sanitized
timed "fuzzing" run_fuzzer
