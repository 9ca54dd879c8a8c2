#!/usr/bin/env bash
# Builds the .deb from the build tree as the README says, then checks what
# apt would install: the files under /usr and the packages it pulls in.
# Usage: debian_package.sh CPACK BUILD_DIR OUTPUT_DIR EXPECTED_FILE...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cpack=$1 build_dir=$2 output_dir=$3
shift 3
require_tools dpkg-deb dpkg-shlibdeps readelf

rm -rf "$output_dir"
mkdir -p "$output_dir"
(cd "$build_dir" && "$cpack" -G DEB -B "$output_dir")
packages=("$output_dir"/kakeru_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack wrote no single kakeru_*.deb"
package=${packages[0]}

field() {
  dpkg-deb -f "$package" "$1"
}
[ "$(field Package)" = kakeru ] || fail "the package is called $(field Package)"
[ "$(field Version)" = 1.00 ] || fail "the package has version $(field Version)"
[ "$(basename "$package")" = "kakeru_1.00_$(field Architecture).deb" ] \
  || fail "the package file is called $(basename "$package")"

# Each runtime package must be a real dependency: listed in Depends, not only suggested.
depends=$(field Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 fonts-ipafont-gothic; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

extracted=$output_dir/extracted
dpkg-deb -x "$package" "$extracted"
expected=()
for file in "$@"; do
  expected+=("usr/$file")
done
expect_files "$extracted" "${expected[@]}"
# The listing records what dpkg will own: files belong to root. It is taken
# whole first: a pipe into `grep -q` under pipefail can fail when grep stops
# early, and the `!` would then let a file of another owner pass.
listing=$(dpkg-deb -c "$package")
not_root=$(grep -v ' root/root ' <<<"$listing" || true)
[ -z "$not_root" ] || fail "files in the package not owned by root: $not_root"
expect_no_chime_link_and_no_run_path "$extracted/usr/bin/KAKERU" "$extracted/usr/lib/libchime.so"
echo "$(basename "$package") holds the expected files and dependencies"
