#!/usr/bin/env bash
# Cross-compiles the parts of KAKERU that need neither Qt nor SDL (game/,
# loader/ and libchime's table of sounds) for 64-bit Windows with mingw-w64,
# and runs their tests under wine.
#   bash scripts/windows-check.sh [BUILD_DIR]   (default: build-windows/portable)
# Exits 77 when mingw-w64 is not installed, or, after building, when wine64
# is not (scripts/test.sh installs both). wine gets a fresh prefix of its own
# in the build tree, removed afterwards, and runs without a display.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-$ROOT/build-windows/portable}
COMPILER=x86_64-w64-mingw32-g++-posix

if ! command -v "$COMPILER" >/dev/null; then
  echo "SKIPPED: no $COMPILER here; install g++-mingw-w64-x86-64 for the Windows build." >&2
  exit 77
fi
JOBS=$(( $(nproc) < 4 ? $(nproc) : 4 ))

started=$SECONDS
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DKAKERU_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
echo "== Windows build: $((SECONDS - started)) s"

# Debian puts wine64 outside PATH.
WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || [ ! -x /usr/lib/wine/wine64 ] || WINE=/usr/lib/wine/wine64
if [ -z "$WINE" ]; then
  echo "SKIPPED: built for Windows, but not run: no wine64 here (install wine64)." >&2
  exit 77
fi

# In the build tree rather than in /tmp, which may be a small tmpfs.
WINEPREFIX=$(mktemp -d "$BUILD_DIR/wine-prefix-XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WINESERVER=$(dirname "$WINE")/wineserver
# Stops this prefix's wineserver, then removes the prefix (about 700 MB).
trap '"$WINESERVER" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
started=$SECONDS
# One server for the whole run, started apart from the tests: a server that
# a test's wine starts keeps that test's output open for seconds after it ends.
"$WINESERVER" --persistent >/dev/null 2>&1
if ! "$WINE" wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log" >&2
  echo "FAILED: wine could not make its prefix in $WINEPREFIX." >&2
  exit 1
fi
echo "== wine prefix made: $((SECONDS - started)) s"

started=$SECONDS
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
echo "== Windows tests under wine: $((SECONDS - started)) s"
