#!/usr/bin/env bash
# A second build tree, in another folder and built from scratch, gives the
# package the tests built, byte for byte: no build folder's path, time or
# order of building leaks into it.
# Usage: another_tree_builds_the_same_package.sh CMAKE CPACK SOURCE_DIR TREE PACKAGE_DIR CMAKE_ARG...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cmake=$1 cpack=$2 source_dir=$3 tree=$4 package_dir=$5
shift 5
require_tools cmp
first=("$package_dir"/kakeru_*.deb)
[ -f "${first[0]}" ] || fail "no package in $package_dir"

rm -rf "$tree"
"$cmake" -S "$source_dir" -B "$tree" -DKAKERU_BUILD_TESTS=OFF "$@" >/dev/null
# Half the cores: the machine runs other tests at the same time.
"$cmake" --build "$tree" --parallel "$(( ($(nproc) + 1) / 2 ))" >/dev/null
(cd "$tree" && "$cpack" -G DEB -B "$tree/deb") >/dev/null
second=$tree/deb/$(basename "${first[0]}")
cmp "${first[0]}" "$second" || fail "the second tree $tree built a different package"
rm -rf "$tree"
echo "$(basename "$second") came out the same from a second build tree"
