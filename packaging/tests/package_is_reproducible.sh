#!/usr/bin/env bash
# The same source gives the same package, byte for byte: a second cpack,
# after the installed files' times have changed, writes the very same .deb,
# and every time stamp in it is the last commit's.
# Usage: package_is_reproducible.sh CPACK BUILD_DIR PACKAGE_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cpack=$1 build_dir=$2 package_dir=$3 source_dir=$4
require_tools dpkg-deb cmp
first=("$package_dir"/kakeru_*.deb)
[ -f "${first[0]}" ] || fail "no package in $package_dir"

again=$package_dir/again
rm -rf "$again"
mkdir -p "$again"
# Newer times on every built file that goes into the package.
find "$build_dir/bin" "$build_dir/packaging" -maxdepth 1 -type f -exec touch {} +
(cd "$build_dir" && "$cpack" -G DEB -B "$again") >/dev/null
second=$again/$(basename "${first[0]}")
cmp "${first[0]}" "$second" || fail "a second cpack wrote a different package"

if last_commit=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  stamp=$(date -d "@$last_commit" '+%Y-%m-%d %H:%M') # dpkg-deb lists local times
  others=$(dpkg-deb -c "${first[0]}" | grep -v " $stamp " || true)
  [ -z "$others" ] || fail "time stamps other than the last commit's ($stamp):
$others"
fi
echo "$(basename "$second") came out the same twice: $(sha256sum <"$second" | cut -c1-16)"
