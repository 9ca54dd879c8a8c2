#!/usr/bin/env bash
# Builds the whole KAKERU for 64-bit Windows (10 and 11, x64) on Debian:
#   bash scripts/windows-build.sh [BUILD_DIR]     (default: build-windows)
#
# 1. Qt and SDL2 for Windows, cross-built with mingw-w64 from Debian's own
#    source packages, once per machine, into a cache outside the tree keyed
#    by their Debian versions (see windows-deps.sh); later runs reuse it.
# 2. KAKERU.exe and chime.dll, built against them in BUILD_DIR/program.
# 3. BUILD_DIR/KAKERU-<version>-windows-x64.zip: one folder, KAKERU-<version>-
#    windows-x64, with the program, chime.dll, Qt's DLLs and plugins, SDL2.dll
#    and the C++ runtime, which plays from wherever it is unpacked.
# 4. BUILD_DIR/KAKERU-<version>-windows-x64-setup.exe: the installer (NSIS),
#    into Program Files, with a Start-menu entry and an uninstaller.
#
# Installs the Debian packages it needs when they are missing (with sudo when
# not root), among them a deb-src entry for apt. KAKERU_WINDOWS_JOBS bounds
# the parallel compile jobs (default: all cores).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$KAKERU_ROOT/scripts/windows-deps.sh"
BUILD_DIR=$(realpath -m "${1:-$KAKERU_ROOT/build-windows}")

ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" nsis zip
builds_as_of_last_commit
started=$SECONDS
if ! DEPS=$(windows_deps_dir); then
  echo "FAILED: no Qt and SDL2 for Windows to build KAKERU against (the reason is above)" >&2
  exit 1
fi
echo "== Qt and SDL2 for Windows ready in $DEPS: $((SECONDS - started)) s"

started=$SECONDS
program=$BUILD_DIR/program
"$DEPS/qt/bin/qt-cmake" -S "$KAKERU_ROOT" -B "$program" -G Ninja \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$KAKERU_ROOT/cmake/mingw-w64-x86_64-shared-runtime.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKAKERU_WITHOUT_QT_AND_SDL=OFF -DKAKERU_BUILD_TESTS=OFF \
  -DSDL2_DIR="$DEPS/sdl2/lib/cmake/SDL2" \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$KAKERU_ROOT=. -ffile-prefix-map=$program=." >/dev/null
cmake --build "$program" -j "${KAKERU_WINDOWS_JOBS:-$(nproc)}"
echo "== KAKERU.exe and chime.dll: $((SECONDS - started)) s"

# The folder the zip and the installer hold, laid out afresh.
name=$(cat "$program/windows-package-name.txt")
stage=$BUILD_DIR/stage/$name
rm -rf "$BUILD_DIR/stage"
cmake --install "$program" --prefix "$stage" >/dev/null
zips_reproducibly "$BUILD_DIR/stage" "$name" "$BUILD_DIR/$name.zip"

# The uninstaller deletes exactly the files installed, folders last.
files=$BUILD_DIR/stage/uninstall-files.nsh
(cd "$stage" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
 cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') >"$files"
setup=$BUILD_DIR/$name-setup.exe
makensis -V2 -DSTAGE="$stage" -DFILES="$files" -DOUTFILE="$setup" "$program/KAKERU.nsi"
echo "== $setup: $(du -k "$setup" | cut -f1) KiB"
