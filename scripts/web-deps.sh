# Sourced by web-build.sh: emscripten from Debian made usable, and Qt for
# WebAssembly built from Debian's own source package (debian-sources.sh).
#
#   web_env             sets EM_CACHE, EM_FROZEN_CACHE, EMSDK and NODE_PATH
#   web_qt_dir          prints the cache folder of Qt, building it first if needed
#   web_qt_cached       true when that folder is there and complete
#
# The cache folder is named by the Debian versions of Qt and emscripten, for
# example ~/.cache/kakeru/web/qt6-base-6.4.2+dfsg-10_emscripten-3.1.6~dfsg-5/,
# and holds qt/ (an install tree) and build.log.
#
# Environment: KAKERU_WEB_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/kakeru/web)
#              KAKERU_WEB_JOBS  (parallel compile jobs, default: all cores)

. "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"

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
  version=$(cache_key "$(emscripten_version)")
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
WEB_QT_TITLE="Qt for WebAssembly"

# What a complete cache holds: the last files Qt's install writes.
WEB_QT_FILES=(qt/bin/qt-cmake qt/lib/libQt6Widgets.a qt/plugins/platforms/libqwasm.a qt/plugins/platforms/wasm_shell.html)

web_qt_key() {
  cache_key "qt6-base-$(source_version qt6-base)_emscripten-$(emscripten_version)"
}

# builds_web_qt WORK PREFIX JOBS
builds_web_qt() {
  builds_package qt qt6-base "$QT_DEB_VERSION" "$@" -DCMAKE_TOOLCHAIN_FILE="$WEB_TOOLCHAIN" \
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten "${QT_FROM_DEBIAN_OPTIONS[@]}" -DBUILD_SHARED_LIBS=OFF -DFEATURE_thread=OFF
}

web_qt_cached() {
  knows_source qt6-base || return 1
  cache_complete "$WEB_CACHE/$(web_qt_key)" "$WEB_QT_TITLE" "${WEB_QT_FILES[@]}"
}

web_qt_dir() {
  ensure_deb_src >&2 && web_env && QT_DEB_VERSION=$(source_version qt6-base) || return 1
  export QT_DEB_VERSION
  builds_cache "$WEB_CACHE" "$(web_qt_key)" "$WEB_QT_TITLE" WEB_QT_FILES \
    "$KAKERU_ROOT/scripts/web-deps.sh" builds_web_qt "${KAKERU_WEB_JOBS:-$(nproc)}"
}
