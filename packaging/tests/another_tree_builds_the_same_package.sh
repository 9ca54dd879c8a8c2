#!/usr/bin/env bash
# A second build tree, in another folder and built from scratch, gives the
# package the tests built, byte for byte: no build folder's path, time or
# order of building leaks into it.
# Usage: another_tree_builds_the_same_package.sh CMAKE CPACK SOURCE_DIR FIRST_TREE TREE PACKAGE_DIR CMAKE_ARG...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cmake=$1 cpack=$2 source_dir=$3 first_tree=$4 tree=$5 package_dir=$6
shift 6
require_tools cmp
first=("$package_dir"/kakeru_*.deb)
[ -f "${first[0]}" ] || fail "no package in $package_dir"

rm -rf "$tree"
"$cmake" -S "$source_dir" -B "$tree" -DKAKERU_BUILD_TESTS=OFF "$@" >/dev/null
# Half the cores: the machine runs other tests at the same time.
"$cmake" --build "$tree" --parallel "$(( ($(nproc) + 1) / 2 ))" >/dev/null
(cd "$tree" && "$cpack" -G DEB -B "$tree/deb") >/dev/null
second=$tree/deb/$(basename "${first[0]}")
if ! cmp "${first[0]}" "$second"; then
  # moc files made before moc was given the include path keep a header's
  # path relative to their tree, and autogen does not make them anew.
  if grep -rqs --include='moc_*.cpp' '^#include "\.\./' "$first_tree"; then
    fail "the first build tree's moc files name headers by relative paths: it predates
  the build's include-path setting. Remove that build tree and build it again."
  fi
  fail "the second tree $tree built a different package"
fi
rm -rf "$tree"
echo "$(basename "$second") came out the same from a second build tree"
