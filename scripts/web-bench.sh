#!/usr/bin/env bash
# The web figures (bench/web/web_bench.py): KAKERU's page beside the floor
# page, the barest Qt Widgets page built with the same Qt for WebAssembly
# and options, in headless Chromium.
#   bash scripts/web-bench.sh [RUNS]     (default 5)
# Builds the page first (scripts/web-build.sh, into build-web) and the floor
# into build-web-floor.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$KAKERU_ROOT/scripts/web-deps.sh"
runs=${1:-5}

ensure_packages chromium chromium-driver python3-selenium python3-pytest
bash "$KAKERU_ROOT/scripts/web-build.sh" "$KAKERU_ROOT/build-web" >/dev/null
QT_WEB=$(web_qt_dir)
web_env
floor=$KAKERU_ROOT/build-web-floor
"$QT_WEB/qt/bin/qt-cmake" -S "$KAKERU_ROOT/bench/web/floor_page" -B "$floor/program" -G Ninja \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$WEB_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$floor/program" >/dev/null
for file in floor.html floor.js floor.wasm qtloader.js; do
  cp "$floor/program/$file" "$floor/$file"
done

echo "KAKERU web benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores, $(chromium --version 2>/dev/null)"
/usr/bin/python3 "$KAKERU_ROOT/bench/web/web_bench.py" "$KAKERU_ROOT/build-web" "$floor" "$runs"
