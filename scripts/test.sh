#!/usr/bin/env bash
# Builds KAKERU with its tests (installing what is missing) and runs every test.
# Needs no display and no sound card.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool x11-xkb-utils)
# The install and Debian package checks.
TEST_PACKAGES+=(dpkg-dev desktop-file-utils appstream file x11-utils)

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build "$KAKERU_ROOT/build-tests" -DKAKERU_BUILD_TESTS=ON
ctest --test-dir "$KAKERU_ROOT/build-tests" --output-on-failure
