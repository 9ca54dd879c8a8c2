#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, as `cmake --install` does
# for a player, and checks the layout that arrives there.
# Usage: install_into_prefix.sh CMAKE BUILD_DIR PREFIX EXPECTED_FILE...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cmake=$1 build_dir=$2 prefix=$3
shift 3
require_tools readelf

rm -rf "$prefix"
"$cmake" --install "$build_dir" --prefix "$prefix"

expect_files "$prefix" "$@"
[ -x "$prefix/bin/KAKERU" ] || fail "bin/KAKERU is not executable"
expect_no_chime_link_and_no_run_path "$prefix/bin/KAKERU" "$(find "$prefix/lib" -name libchime.so)"
echo "installed into $prefix: $*"

# The README's uninstall: the files the install listed in the build tree
# are all there is to remove. Tried on a second install of its own.
second=$prefix.uninstalled
rm -rf "$second"
"$cmake" --install "$build_dir" --prefix "$second" >/dev/null
xargs -d '\n' rm -f <"$build_dir/install_manifest.txt"
left=$(find "$second" -type f -o -type l)
[ -z "$left" ] || fail "install_manifest.txt does not list every installed file: $left"
rm -rf "$second"
echo "removing what install_manifest.txt lists leaves no file behind"
