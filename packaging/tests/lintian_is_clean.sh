#!/usr/bin/env bash
# lintian, Debian's package checker, finds nothing to say about the package
# the tests built: no error, no warning, and none of its hints either
# (hardening, stray sections, desktop entry keywords, ...).
# Usage: lintian_is_clean.sh PACKAGE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

require_tools lintian
packages=("$1"/kakeru_*.deb)
[ -f "${packages[0]}" ] || fail "no package in $1"
package=$(basename "${packages[0]}")
# Pedantic tags are shown as well, but only as matters of taste.
status=0
report=$(lintian --info --display-info --pedantic --fail-on error,warning,info \
           "${packages[0]}" 2>&1) || status=$?
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -z "$report" ] || echo "$report"
[ "$status" -eq 0 ] || fail "lintian has something to say about $package (status $status)"
echo "lintian: $package is clean"
