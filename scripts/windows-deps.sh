# Sourced by windows-build.sh: Qt and SDL2 for 64-bit Windows, cross-built
# from Debian's own source packages (the same versions as the Linux build)
# into a cache outside the tree, once per machine.
#
#   windows_deps_dir     prints the cache folder, building it first if it is
#                        not complete; fails, with the build log's end, if a
#                        step of the build fails
#   windows_deps_cached  whether the cache is complete (nothing fetched or built)
#
# The cache folder is named by the exact Debian versions, for example
#   ~/.cache/kakeru/windows/qt6-base-6.4.2+dfsg-10_sdl2-2.26.5+dfsg-1/
# and holds qt/ and sdl2/ (install trees) and build.log. It is built in a
# temporary folder beside it and renamed at the end, so an interrupted build
# is never taken for a finished one. One that lacks any file that
# windows_deps_complete asks for (as an older version of this script could
# leave) is built again and replaced. The log of a failed build is kept
# beside, as failed-<name>.log.
#
# Environment: KAKERU_WINDOWS_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/kakeru/windows)
#              KAKERU_WINDOWS_JOBS  (parallel compile jobs, default: all cores)

WINDOWS_SOURCE_PACKAGES=(qt6-base libsdl2)
WINDOWS_CACHE=${KAKERU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kakeru/windows}

# Runs a command as root: directly when root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "This needs root: $*" >&2
    echo "Run it as root, or install sudo, then run this again." >&2
    exit 1
  fi
}

# True when apt already knows a source package of this name.
knows_source() {
  [ -n "$(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)" ]
}

# Adds deb-src entries for the deb entries of apt's Debian sources, in a
# file of its own, with the same URIs, suites, components and keyring, so
# that `apt-get source` checks what it fetches against the same signatures.
ensure_deb_src() {
  knows_source qt6-base && knows_source libsdl2 && return 0
  local list=/etc/apt/sources.list.d/kakeru-debian-sources.sources
  local from=/etc/apt/sources.list.d/debian.sources
  if [ -f "$from" ]; then
    # deb822 stanzas: every stanza of type deb becomes one of type deb-src.
    awk '
      BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ || /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/ {
        out = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^#/) continue
          if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
          out = out lines[i] "\n"
        }
        printf "%s\n", out
      }' "$from" >"$WINDOWS_CACHE/sources.tmp"
  elif [ -f /etc/apt/sources.list ]; then
    list=/etc/apt/sources.list.d/kakeru-debian-sources.list
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$WINDOWS_CACHE/sources.tmp"
  fi
  if [ ! -s "$WINDOWS_CACHE/sources.tmp" ]; then
    echo "Found no Debian deb entry in apt's sources to add a deb-src entry beside." >&2
    exit 1
  fi
  echo "Adding Debian's source packages to apt: $list"
  as_root install -m 644 "$WINDOWS_CACHE/sources.tmp" "$list" || return 1
  rm -f "$WINDOWS_CACHE/sources.tmp"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# The Debian version of a source package, for example 6.4.2+dfsg-10.
source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# The host tools Qt's cross build runs (moc, rcc, uic from Debian's Qt), the
# cross compiler, and dpkg-source to unpack the source packages.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev xz-utils)
WINDOWS_BUILD_PACKAGES+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)

# Fetches and unpacks one source package into DIR. apt checks every file
# it fetches against the archive's signed indexes, so dpkg-source need not
# look for the uploader's signature again (--no-check); it applies Debian's
# patches.
unpack_source() {
  local package=$1 version=$2 dir=$3
  (cd "$dir" && apt-get source --download-only "$package=$version" >/dev/null)
  local dsc
  dsc=$(ls "$dir"/*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$dir/src" >/dev/null
}

windows_flags() {
  # Build paths kept out of the binaries (__FILE__ in messages, debug names).
  echo "-ffile-prefix-map=$1=/src -fmacro-prefix-map=$1=/src"
}

build_qt() {
  local work=$1 prefix=$2 jobs=$3
  mkdir -p "$work/qt"
  unpack_source qt6-base "$QT_DEB_VERSION" "$work/qt"
  local flags
  flags=$(windows_flags "$work")
  local started=$SECONDS
  cmake -S "$work/qt/src" -B "$work/qt/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$KAKERU_ROOT/cmake/mingw-w64-x86_64-shared-runtime.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF
  echo "== Qt configured: $((SECONDS - started)) s"
  started=$SECONDS
  cmake --build "$work/qt/build" -j "$jobs"
  echo "== Qt built: $((SECONDS - started)) s"
  DESTDIR="$work/stage" cmake --install "$work/qt/build" >/dev/null
}

build_sdl() {
  local work=$1 prefix=$2 jobs=$3
  mkdir -p "$work/sdl2"
  unpack_source libsdl2 "$SDL_DEB_VERSION" "$work/sdl2"
  local flags
  flags=$(windows_flags "$work")
  local started=$SECONDS
  cmake -S "$work/sdl2/src" -B "$work/sdl2/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$KAKERU_ROOT/cmake/mingw-w64-x86_64-shared-runtime.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/sdl2" \
    -DCMAKE_C_FLAGS="$flags" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
  cmake --build "$work/sdl2/build" -j "$jobs"
  DESTDIR="$work/stage" cmake --install "$work/sdl2/build" >/dev/null
  echo "== SDL2 built: $((SECONDS - started)) s"
}

# What a complete cache holds: what KAKERU's build and its package take from
# Qt and SDL2, and the log of a build that went through to its end.
WINDOWS_CACHE_FILES=(qt/bin/qt-cmake qt/lib/cmake/Qt6/Qt6Config.cmake
  qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake qt/bin/Qt6Core.dll qt/bin/Qt6Gui.dll
  qt/bin/Qt6Widgets.dll qt/plugins/platforms/qwindows.dll
  sdl2/lib/cmake/SDL2/SDL2Config.cmake sdl2/include/SDL2/SDL.h sdl2/bin/SDL2.dll
  sdl2/lib/libSDL2.dll.a build.log)

# windows_deps_complete DIR: whether DIR is a complete cache. The one test
# of it, before a build and after.
windows_deps_complete() {
  local file
  for file in "${WINDOWS_CACHE_FILES[@]}"; do
    [ -s "$1/$file" ] || return 1
  done
  grep -q '^== Qt and SDL2 for Windows:' "$1/build.log"
}

# Sets QT_DEB_VERSION, SDL_DEB_VERSION and windows_deps_key, the cache's name.
windows_deps_versions() {
  QT_DEB_VERSION=$(source_version qt6-base) && SDL_DEB_VERSION=$(source_version libsdl2) || return 1
  if [ -z "$QT_DEB_VERSION" ] || [ -z "$SDL_DEB_VERSION" ]; then
    echo "apt knows no source package qt6-base or libsdl2" >&2
    return 1
  fi
  windows_deps_key="qt6-base-${QT_DEB_VERSION//:/_}_sdl2-${SDL_DEB_VERSION//:/_}"
}

# Every step below ends the function with its status (each `|| return`): it
# is called where errexit does not act, in a command substitution or a test.
windows_deps_dir() {
  mkdir -p "$WINDOWS_CACHE" || return 1
  ensure_deb_src >&2 || return 1
  windows_deps_versions || return 1
  local key=$windows_deps_key
  local dir="$WINDOWS_CACHE/$key"
  if windows_deps_complete "$dir"; then
    echo "$dir"
    return 0
  fi
  [ ! -e "$dir" ] || echo "The cache $dir is incomplete: it is built again and replaced." >&2
  local jobs=${KAKERU_WINDOWS_JOBS:-$(nproc)}
  local work failed_log="$WINDOWS_CACHE/failed-$key.log"
  work=$(mktemp -d "$WINDOWS_CACHE/.building-$key.XXXXXX") || return 1
  rm -f "$failed_log"
  echo "Building Qt $QT_DEB_VERSION and SDL2 $SDL_DEB_VERSION for Windows into $dir (once per machine; log: $work/build.log)" >&2
  # In a bash of its own, under errexit: it stops at the first step that
  # fails, wherever this function was called from.
  if ! QT_DEB_VERSION=$QT_DEB_VERSION SDL_DEB_VERSION=$SDL_DEB_VERSION \
       bash "$KAKERU_ROOT/scripts/windows-deps.sh" build "$work" "$dir" "$jobs" >"$work/build.log" 2>&1 ||
     ! cp "$work/build.log" "$work/stage$dir/build.log" || ! windows_deps_complete "$work/stage$dir"; then
    tail -n 40 "$work/build.log" >&2
    mv "$work/build.log" "$failed_log"
    rm -rf "$work"
    echo "FAILED: the Windows build of Qt and SDL2 did not go through; nothing was put in the cache. The log: $failed_log" >&2
    return 1
  fi
  # Another run may have finished first: a complete cache there is kept.
  if ! windows_deps_complete "$dir"; then
    [ ! -e "$dir" ] || mv -T "$dir" "$work/incomplete" || return 1
    mv -T "$work/stage$dir" "$dir" || return 1
  fi
  rm -rf "$work"
  if ! windows_deps_complete "$dir"; then
    echo "FAILED: the cache $dir is not complete after its build" >&2
    return 1
  fi
  grep '^==' "$dir/build.log" >&2
  echo "$dir"
}

# True when the cache already holds this machine's complete Qt and SDL2 for
# Windows (without fetching or building anything).
windows_deps_cached() {
  knows_source qt6-base && knows_source libsdl2 || return 1
  windows_deps_versions && windows_deps_complete "$WINDOWS_CACHE/$windows_deps_key"
}

# Run as a script, by windows_deps_dir: the build itself, under errexit.
#   bash windows-deps.sh build WORK PREFIX JOBS
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = build ]; then
  set -euo pipefail
  KAKERU_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  started=$SECONDS
  build_sdl "$2" "$3" "$4"
  build_qt "$2" "$3" "$4"
  echo "== Qt and SDL2 for Windows: $((SECONDS - started)) s"
fi
