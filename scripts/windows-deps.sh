# Sourced by windows-build.sh: Qt and SDL2 for 64-bit Windows, cross-built
# with mingw-w64 from Debian's own source packages (debian-sources.sh).
#
#   windows_deps_dir     prints the cache folder, building it first if it is
#                        not complete; fails, with the build log's end, if a
#                        step of the build fails
#   windows_deps_cached  whether the cache is complete (nothing fetched or built)
#
# The cache folder is named by the exact Debian versions, for example
#   ~/.cache/kakeru/windows/qt6-base-6.4.2+dfsg-10_sdl2-2.26.5+dfsg-1/
# and holds qt/ and sdl2/ (install trees) and build.log.
#
# Environment: KAKERU_WINDOWS_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/kakeru/windows)
#              KAKERU_WINDOWS_JOBS  (parallel compile jobs, default: all cores)

. "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"

WINDOWS_CACHE=${KAKERU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kakeru/windows}
WINDOWS_DEPS_TITLE="Qt and SDL2 for Windows"

# The host tools Qt's cross build runs (moc, rcc, uic from Debian's Qt), the
# cross compiler, and dpkg-source to unpack the source packages.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev xz-utils)
WINDOWS_BUILD_PACKAGES+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)

# What a complete cache holds: what KAKERU's build and its package take from
# Qt and SDL2.
WINDOWS_CACHE_FILES=(qt/bin/qt-cmake qt/lib/cmake/Qt6/Qt6Config.cmake)
WINDOWS_CACHE_FILES+=(qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake qt/bin/Qt6Core.dll qt/bin/Qt6Gui.dll)
WINDOWS_CACHE_FILES+=(qt/bin/Qt6Widgets.dll qt/plugins/platforms/qwindows.dll)
WINDOWS_CACHE_FILES+=(sdl2/lib/cmake/SDL2/SDL2Config.cmake sdl2/include/SDL2/SDL.h sdl2/bin/SDL2.dll sdl2/lib/libSDL2.dll.a)

# builds_windows_deps WORK PREFIX JOBS: SDL2 first, the shorter build, so
# that a fault of the cross tools shows within a minute. Build paths are kept
# out of the binaries (__FILE__ in messages, debug names).
builds_windows_deps() {
  local flags="-ffile-prefix-map=$1=/src -fmacro-prefix-map=$1=/src"
  local toolchain=-DCMAKE_TOOLCHAIN_FILE="$KAKERU_ROOT/cmake/mingw-w64-x86_64-shared-runtime.cmake"
  builds_package sdl2 libsdl2 "$SDL_DEB_VERSION" "$@" "$toolchain" -DCMAKE_C_FLAGS="$flags" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
  builds_package qt qt6-base "$QT_DEB_VERSION" "$@" "$toolchain" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${QT_FROM_DEBIAN_OPTIONS[@]}" -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
}

# windows_deps_complete DIR: whether DIR is a complete cache.
windows_deps_complete() {
  cache_complete "$1" "$WINDOWS_DEPS_TITLE" "${WINDOWS_CACHE_FILES[@]}"
}

# Exports QT_DEB_VERSION and SDL_DEB_VERSION, for the build, and sets
# windows_deps_key, the cache's name.
windows_deps_versions() {
  QT_DEB_VERSION=$(source_version qt6-base) && SDL_DEB_VERSION=$(source_version libsdl2) || return 1
  if [ -z "$QT_DEB_VERSION" ] || [ -z "$SDL_DEB_VERSION" ]; then
    echo "apt knows no source package qt6-base or libsdl2" >&2
    return 1
  fi
  export QT_DEB_VERSION SDL_DEB_VERSION
  windows_deps_key=$(cache_key "qt6-base-${QT_DEB_VERSION}_sdl2-$SDL_DEB_VERSION")
}

windows_deps_dir() {
  ensure_deb_src >&2 && windows_deps_versions || return 1
  builds_cache "$WINDOWS_CACHE" "$windows_deps_key" "$WINDOWS_DEPS_TITLE" WINDOWS_CACHE_FILES \
    "$KAKERU_ROOT/scripts/windows-deps.sh" builds_windows_deps "${KAKERU_WINDOWS_JOBS:-$(nproc)}"
}

windows_deps_cached() {
  knows_source qt6-base && knows_source libsdl2 || return 1
  windows_deps_versions && windows_deps_complete "$WINDOWS_CACHE/$windows_deps_key"
}
