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
WEB_BUILD_PACKAGES=(emscripten nodejs cmake ninja-build qt6-base-dev qt6-base-dev-tools
  dpkg-dev xz-utils fonttools fonts-ipafont-gothic zip gzip python3)
