#!/usr/bin/env bash
# scripts/windows-build.sh puts only a complete Qt and SDL2 for Windows in
# its cache, and uses only a complete one:
#   - a step of the SDL2 build that fails stops it: it exits non-zero,
#     shows the log's end, and leaves no cache;
#   - the next run builds a complete cache and builds KAKERU against it;
#   - a run after that uses the cache without building anything;
#   - an incomplete cache, as an older version of the script left (Qt but
#     no SDL2), is built again and replaced.
# Debian's tools (apt, dpkg-source, cmake) are stand-ins on PATH that lay
# out the install trees at once, so that no real minutes-long build runs;
# the cache is a scratch folder (KAKERU_WINDOWS_CACHE). Qt's qt-cmake in
# the stand-in cache only says it was used, and fails: the script stops
# there, after the cache.
#
# usage: deps_cache_is_whole_or_none.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/run.log" ] || sed 's/^/  windows-build.sh: /' "$work/run.log" >&2
  exit 1
}

tools=$work/tools
mkdir "$tools"
stand_in() {
  cat >"$tools/$1"
  chmod +x "$tools/$1"
}
stand_in dpkg-query <<'TOOL'
#!/bin/sh
printf 'install ok installed'
TOOL
stand_in apt-cache <<'TOOL'
#!/bin/sh
[ "$1" = showsrc ] && printf 'Package: %s\nVersion: 1.0-test1\n' "$3"
TOOL
stand_in apt-get <<'TOOL'
#!/bin/sh
[ "$1" = source ] && touch "$(echo "$3" | tr = _).dsc"
TOOL
stand_in dpkg-source <<'TOOL'
#!/bin/sh
mkdir -p "$4"
TOOL
# cmake: configures (notes the install prefix), builds (fails where
# KAKERU_TEST_FAILS_IN names the build folder), installs what was built.
stand_in cmake <<'TOOL'
#!/bin/bash
set -eu
echo "cmake $*" >>"$KAKERU_TEST_CALLS"
case $1 in
  -S)
    mkdir -p "$4"
    for arg; do [[ $arg != -DCMAKE_INSTALL_PREFIX=* ]] || echo "${arg#*=}" >"$4/prefix"; done ;;
  --build)
    if [ -n "${KAKERU_TEST_FAILS_IN:-}" ] && [[ $2 == *"$KAKERU_TEST_FAILS_IN"* ]]; then
      echo "FAILED: SDL_blit_A.c.obj (planted)"
      exit 1
    fi
    touch "$2/built" ;;
  --install)
    [ -e "$2/built" ] || { echo "nothing built in $2"; exit 1; }
    to=${DESTDIR:-}$(cat "$2/prefix")
    case $to in
      */sdl2) files=(lib/cmake/SDL2/SDL2Config.cmake include/SDL2/SDL.h bin/SDL2.dll lib/libSDL2.dll.a) ;;
      */qt) files=(lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
                   bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll plugins/platforms/qwindows.dll) ;;
    esac
    for file in "${files[@]}"; do mkdir -p "$(dirname "$to/$file")"; echo built >"$to/$file"; done
    if [[ $to == */qt ]]; then
      printf '#!/bin/sh\necho "$0" >"$KAKERU_TEST_USED"\nexit 3\n' >"$to/bin/qt-cmake"
      chmod +x "$to/bin/qt-cmake"
    fi ;;
esac
TOOL

export PATH=$tools:$PATH KAKERU_WINDOWS_CACHE=$work/cache KAKERU_WINDOWS_JOBS=2
export KAKERU_TEST_CALLS=$work/calls KAKERU_TEST_USED=$work/used
cache=$KAKERU_WINDOWS_CACHE/qt6-base-1.0-test1_sdl2-1.0-test1

# windows_build [FAULT]: runs it into $status, its output in $work/run.log.
windows_build() {
  rm -f "$KAKERU_TEST_CALLS" "$KAKERU_TEST_USED"
  status=0
  KAKERU_TEST_FAILS_IN=${1:-} bash "$root/scripts/windows-build.sh" "$work/build" >"$work/run.log" 2>&1 || status=$?
}

# built_against: whether KAKERU's build took the cache's qt-cmake.
built_against() {
  [ "$(cat "$KAKERU_TEST_USED" 2>/dev/null)" = "$1/qt/bin/qt-cmake" ]
}

windows_build sdl2/build
[ $status -ne 0 ] || fail "a failed SDL2 build did not fail the run"
[ ! -e "$cache" ] || fail "a failed SDL2 build left a cache: $(cd "$cache" && find . | head)"
grep -q 'SDL_blit_A.c.obj (planted)' "$work/run.log" || fail "the run did not show the end of the build log"
! grep -q 'qt/build' "$KAKERU_TEST_CALLS" || fail "Qt was built after SDL2 failed"
[ ! -e "$KAKERU_TEST_USED" ] || fail "KAKERU was built after the Windows dependencies failed"
echo "a failed SDL2 build: status $status, no cache, and the log's end shown"

windows_build
[ $status -eq 3 ] || fail "the run after the fault did not go on to KAKERU's build (status $status)"
built_against "$cache" || fail "KAKERU's build did not use the cache $cache"
(source "$root/scripts/lib.sh" && source "$root/scripts/windows-deps.sh" && windows_deps_complete "$cache") ||
  fail "the cache built is not complete"
echo "the next run built a complete cache and KAKERU against it"

windows_build
built_against "$cache" || fail "a run with a complete cache did not use it"
! grep -q -- '--build' "$KAKERU_TEST_CALLS" || fail "a run with a complete cache built again: $(cat "$KAKERU_TEST_CALLS")"
echo "a run with a complete cache used it, building nothing"

# As the older script left it: Qt installed, no SDL2.
rm -rf "$cache/sdl2"
touch "$cache/left-by-the-older-run"
windows_build
built_against "$cache" || fail "KAKERU's build did not use the rebuilt cache"
[ -d "$cache/sdl2" ] && [ ! -e "$cache/left-by-the-older-run" ] ||
  fail "the incomplete cache was not replaced"
grep -q 'is incomplete' "$work/run.log" || fail "the run did not say that the cache was incomplete"
echo "PASS: no cache from a failed build, a complete one built next and used, an incomplete one replaced"
