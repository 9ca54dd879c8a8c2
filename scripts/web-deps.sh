# Sourced by web-build.sh: emscripten from Debian made usable, and Qt for
# WebAssembly built from Debian's own source package (the same version as the
# Linux build) into a cache outside the tree, once per machine.
#
#   web_env             sets EM_CACHE, EM_FROZEN_CACHE, EMSDK and NODE_PATH
#   web_qt_dir          prints the cache folder of Qt, building it first if needed
#   web_qt_cached       true when that folder is there and complete
#
# The cache folder is named by the Debian versions of Qt and emscripten, for
# example ~/.cache/kakeru/web/qt6-base-6.4.2+dfsg-10_emscripten-3.1.6~dfsg-5/,
# and holds qt/ (an install tree) and build.log. It is built in a temporary
# folder beside it and renamed at the end, so that an interrupted build is
# never taken for a finished one.
#
# Environment: KAKERU_WEB_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/kakeru/web)
#              KAKERU_WEB_JOBS  (parallel compile jobs, default: all cores)

# shellcheck source=windows-deps.sh
. "$KAKERU_ROOT/scripts/windows-deps.sh"

WEB_CACHE=${KAKERU_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kakeru/web}

# emscripten and the tools around it; Qt's host tools (moc, rcc, uic) come
# from Debian's Qt; fonttools cuts the font down to the program's characters.
WEB_BUILD_PACKAGES=(emscripten nodejs cmake ninja-build qt6-base-dev qt6-base-dev-tools)
WEB_BUILD_PACKAGES+=(dpkg-dev xz-utils fonttools fonts-ipafont-gothic zip gzip python3)

emscripten_version() {
  dpkg-query -W -f='${Version}' emscripten
}

# Debian's emscripten, set up the way its tools and Qt's expect:
# - its configuration freezes the cache in /usr/share: a writable copy is
#   used instead, and EM_FROZEN_CACHE is the empty string (any other value,
#   "0" too, counts as true);
# - Qt looks for an emsdk folder: one holding the configuration and links
#   to emcc and emscripten's CMake files is enough;
# - emscripten's JavaScript tools need Debian's acorn, which a node from
#   elsewhere does not look for.
web_env() {
  local version
  version=$(emscripten_version)
  version=${version//[:~]/_}
  mkdir -p "$WEB_CACHE"
  EM_CACHE=$WEB_CACHE/emscripten-cache-$version
  if [ ! -f "$EM_CACHE/sysroot_install.stamp" ]; then
    local copy
    copy=$(mktemp -d "$WEB_CACHE/.copying-cache.XXXXXX")
    cp -a /usr/share/emscripten/cache/. "$copy/" && rm -f "$copy/cache.lock" &&
      { mv -T "$copy" "$EM_CACHE" 2>/dev/null || [ -f "$EM_CACHE/sysroot_install.stamp" ]; } ||
      { rm -rf "$copy"; echo "FAILED: could not copy emscripten's cache to $EM_CACHE" >&2; return 1; }
    rm -rf "$copy"
  fi
  EMSDK=$WEB_CACHE/emsdk
  mkdir -p "$EMSDK/upstream/emscripten"
  # Qt reads EMSCRIPTEN_ROOT here, as a path under EMSDK; emcc itself keeps
  # Debian's configuration.
  printf '%s\n' '# Read by Qt only, to find emscripten under this folder.' \
    "EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'" >"$EMSDK/.emscripten"
  local tool
  for tool in emcc em++ emar emranlib emcmake emmake em-config; do
    ln -sfn "/usr/bin/$tool" "$EMSDK/upstream/emscripten/$tool"
  done
  ln -sfn /usr/share/emscripten/cmake "$EMSDK/upstream/emscripten/cmake"
  ln -sfn /usr/share/emscripten/emscripten-version.txt "$EMSDK/upstream/emscripten/emscripten-version.txt"
  export EM_CACHE EMSDK
  export EM_FROZEN_CACHE=
  export NODE_PATH=/usr/share/nodejs
}

WEB_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

web_qt_key() {
  local key="qt6-base-$(source_version qt6-base)_emscripten-$(emscripten_version)"
  echo "${key//[:~]/_}"
}

# True when DIR holds a whole Qt for WebAssembly: the last files its
# install writes are there.
web_qt_complete() {
  [ -x "$1/qt/bin/qt-cmake" ] && [ -f "$1/qt/lib/libQt6Widgets.a" ] &&
    [ -f "$1/qt/plugins/platforms/libqwasm.a" ] && [ -f "$1/qt/plugins/platforms/wasm_shell.html" ]
}

build_web_qt() {
  local work=$1 prefix=$2 jobs=$3
  mkdir -p "$work/qt" || return 1
  unpack_source qt6-base "$QT_DEB_VERSION" "$work/qt" || return 1
  local started=$SECONDS
  cmake -S "$work/qt/src" -B "$work/qt/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$WEB_TOOLCHAIN" -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_thread=OFF \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF || return 1
  echo "== Qt configured: $((SECONDS - started)) s"
  started=$SECONDS
  cmake --build "$work/qt/build" -j "$jobs" || return 1
  echo "== Qt built: $((SECONDS - started)) s"
  DESTDIR="$work/stage" cmake --install "$work/qt/build" >/dev/null || return 1
}

web_qt_cached() {
  knows_source qt6-base || return 1
  web_qt_complete "$WEB_CACHE/$(web_qt_key)"
}

web_qt_dir() {
  mkdir -p "$WEB_CACHE" "$WINDOWS_CACHE"
  ensure_deb_src >&2
  web_env || return 1
  QT_DEB_VERSION=$(source_version qt6-base)
  local key dir
  key=$(web_qt_key)
  dir=$WEB_CACHE/$key
  if web_qt_complete "$dir"; then
    echo "$dir"
    return 0
  fi
  local jobs=${KAKERU_WEB_JOBS:-$(nproc)}
  local work
  work=$(mktemp -d "$WEB_CACHE/.building-$key.XXXXXX")
  echo "Building Qt $QT_DEB_VERSION for WebAssembly into $dir (once per machine; log: $work/build.log)" >&2
  local started=$SECONDS
  if ! build_web_qt "$work" "$dir" "$jobs" >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log" >&2
    echo "FAILED: the WebAssembly build of Qt; the log is $work/build.log" >&2
    return 1
  fi
  echo "== Qt for WebAssembly: $((SECONDS - started)) s" >>"$work/build.log"
  cp "$work/build.log" "$work/stage$dir/build.log"
  # Another run may have finished first: keep the one there.
  mv -T "$work/stage$dir" "$dir" 2>/dev/null || web_qt_complete "$dir"
  if ! web_qt_complete "$dir"; then
    echo "FAILED: Qt for WebAssembly was built but $dir is not complete; the log is $work/build.log" >&2
    return 1
  fi
  rm -rf "$work"
  grep '^==' "$dir/build.log" >&2
  echo "$dir"
}
