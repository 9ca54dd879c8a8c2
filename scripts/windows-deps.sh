# Sourced by windows-build.sh: Qt and SDL2 for 64-bit Windows, cross-built
# from Debian's own source packages (the same versions as the Linux build)
# into a cache outside the tree, once per machine.
#
#   windows_deps_dir   prints the cache folder, building it first if needed
#
# The cache folder is named by the exact Debian versions, for example
#   ~/.cache/kakeru/windows/qt6-base-6.4.2+dfsg-10_sdl2-2.26.5+dfsg-1/
# and holds qt/ and sdl2/ (install trees) and build.log. It is built in a
# temporary folder beside it and renamed at the end, so an interrupted build
# is never taken for a finished one.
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
  as_root install -m 644 "$WINDOWS_CACHE/sources.tmp" "$list"
  rm -f "$WINDOWS_CACHE/sources.tmp"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# The Debian version of a source package, for example 6.4.2+dfsg-10.
source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# The host tools Qt's cross build runs (moc, rcc, uic from Debian's Qt), the
# cross compiler, and dpkg-source to unpack the source packages.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build qt6-base-dev qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev xz-utils)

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

windows_deps_dir() {
  mkdir -p "$WINDOWS_CACHE"
  ensure_deb_src >&2
  QT_DEB_VERSION=$(source_version qt6-base)
  SDL_DEB_VERSION=$(source_version libsdl2)
  local key="qt6-base-${QT_DEB_VERSION//:/_}_sdl2-${SDL_DEB_VERSION//:/_}"
  local dir="$WINDOWS_CACHE/$key"
  if [ -f "$dir/qt/bin/qt-cmake" ] && [ -f "$dir/sdl2/lib/cmake/SDL2/SDL2Config.cmake" ]; then
    echo "$dir"
    return 0
  fi
  local jobs=${KAKERU_WINDOWS_JOBS:-$(nproc)}
  local work
  work=$(mktemp -d "$WINDOWS_CACHE/.building-$key.XXXXXX")
  echo "Building Qt $QT_DEB_VERSION and SDL2 $SDL_DEB_VERSION for Windows into $dir (once per machine; log: $work/build.log)" >&2
  local started=$SECONDS
  if ! { build_sdl "$work" "$dir" "$jobs" && build_qt "$work" "$dir" "$jobs"; } >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log" >&2
    echo "FAILED: the Windows build of Qt or SDL2; the log is $work/build.log" >&2
    return 1
  fi
  echo "== Qt and SDL2 for Windows: $((SECONDS - started)) s" >>"$work/build.log"
  cp "$work/build.log" "$work/stage$dir/build.log"
  # Another run may have finished first: keep the one there.
  mv -T "$work/stage$dir" "$dir" 2>/dev/null || [ -d "$dir" ]
  rm -rf "$work"
  grep '^==' "$dir/build.log" >&2
  echo "$dir"
}

# True when the cache already holds this machine's Qt and SDL2 for Windows
# (without fetching or building anything).
windows_deps_cached() {
  knows_source qt6-base && knows_source libsdl2 || return 1
  local key="qt6-base-$(source_version qt6-base)_sdl2-$(source_version libsdl2)"
  key=${key//:/_}
  [ -f "$WINDOWS_CACHE/$key/qt/bin/qt-cmake" ] && [ -f "$WINDOWS_CACHE/$key/sdl2/lib/cmake/SDL2/SDL2Config.cmake" ]
}
