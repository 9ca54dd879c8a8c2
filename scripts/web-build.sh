#!/usr/bin/env bash
# Builds KAKERU for the web on Debian:
#   bash scripts/web-build.sh [BUILD_DIR]     (default: build-web)
#
# 1. Qt for WebAssembly, built with Debian's emscripten from Debian's own
#    source package of Qt, once per machine, into a cache outside the tree
#    keyed by the Debian versions (see web-deps.sh); later runs reuse it.
# 2. The program (KAKERU.js, KAKERU.wasm) and its sound library (chime.js,
#    chime.wasm) built against it in BUILD_DIR/program.
# 3. BUILD_DIR itself is the page: index.html, the program, the sound
#    library, Qt's loader and the fonts' licence. Any static web server can
#    serve it, for example: python3 -m http.server --directory build-web
# 4. BUILD_DIR/KAKERU-<version>-web.zip: the same files in one folder,
#    KAKERU-<version>-web, the same zip from the same source in any time zone.
#
# Installs the Debian packages it needs when they are missing (with sudo when
# not root), among them a deb-src entry for apt. KAKERU_WEB_JOBS bounds the
# parallel compile jobs (default: all cores).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$KAKERU_ROOT/scripts/web-deps.sh"
BUILD_DIR=$(realpath -m "${1:-$KAKERU_ROOT/build-web}")

ensure_packages "${WEB_BUILD_PACKAGES[@]}"
builds_as_of_last_commit
started=$SECONDS
QT_WEB=$(web_qt_dir)
echo "== Qt for WebAssembly ready in $QT_WEB: $((SECONDS - started)) s"
web_env

started=$SECONDS
program=$BUILD_DIR/program
"$QT_WEB/qt/bin/qt-cmake" -S "$KAKERU_ROOT" -B "$program" -G Ninja \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$WEB_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DKAKERU_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$KAKERU_ROOT=. -ffile-prefix-map=$program=." >/dev/null
cmake --build "$program" -j "${KAKERU_WEB_JOBS:-$(nproc)}"
echo "== KAKERU.wasm and chime.wasm: $((SECONDS - started)) s"

# The page: exactly these files, laid out afresh.
page_files=(index.html qtloader.js KAKERU.js KAKERU.wasm chime.js chime.wasm IPA_Font_License.txt)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$program/CMakeCache.txt")
name=KAKERU-$version-web
for file in "${page_files[@]}"; do
  cp "$program/bin/$file" "$BUILD_DIR/$file"
done

stage=$BUILD_DIR/stage
rm -rf "$stage"
mkdir -p "$stage/$name"
for file in "${page_files[@]}"; do
  cp "$program/bin/$file" "$stage/$name/$file"
done
zips_reproducibly "$stage" "$name" "$BUILD_DIR/$name.zip"
rm -rf "$stage"
echo "== the page: $BUILD_DIR (python3 -m http.server --directory $BUILD_DIR, then open http://localhost:8000/)"
