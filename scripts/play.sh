#!/usr/bin/env bash
# Builds KAKERU (installing what is missing, and what cpack needs to make a
# package of the build) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
configure_and_build "$KAKERU_ROOT/build" -DKAKERU_BUILD_TESTS=OFF
exec "$KAKERU_ROOT/build/bin/KAKERU"
