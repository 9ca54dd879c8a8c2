#!/usr/bin/env bash
# Builds the .deb from the build tree as the README says, then checks what
# apt would install: the files under /usr, the packages it pulls in, no
# maintainer scripts or conffiles (so removing it leaves nothing to purge),
# hardened binaries, and the licence in the copyright file.
# Usage: debian_package.sh CPACK BUILD_DIR OUTPUT_DIR LICENSE EXPECTED_FILE...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cpack=$1 build_dir=$2 output_dir=$3 licence=$4
shift 4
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
# The listing records what dpkg will own: files belong to root. Listings
# here are taken whole before they are searched: a pipe into `grep -q` under
# pipefail fails when grep stops early and cuts the writer off, and a `!`
# would turn that failure into a pass.
listing=$(dpkg-deb -c "$package")
not_root=$(grep -v ' root/root ' <<<"$listing" || true)
[ -z "$not_root" ] || fail "files in the package not owned by root: $not_root"
program=$extracted/usr/games/KAKERU
chime=$(find "$extracted/usr/lib" -name libchime.so)
expect_no_chime_link_and_no_run_path "$program" "$chime"

# Nothing for dpkg to keep after `apt-get remove`: no conffiles, no scripts.
control_files=$(dpkg-deb --ctrl-tarfile "$package" | tar -t | sed 's|^\./||' | grep . | sort | tr '\n' ' ')
[ "$control_files" = "control md5sums " ] \
  || fail "the control archive holds more than control and md5sums: $control_files"

# Built with Debian's hardening flags, and stripped of the compiler's notes.
for file in "$program" "$chime"; do
  dynamic=$(readelf -d "$file")
  grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$file is not linked with -z now"
  segments=$(readelf -l "$file")
  grep -q GNU_RELRO <<<"$segments" || fail "$file has no read-only relocations"
  sections=$(readelf -S "$file")
  ! grep -q '\.comment' <<<"$sections" || fail "$file keeps its .comment section"
done
# Fortified calls are lintian's to find (hardening-no-fortify-functions).

# The copyright file carries the licence of LICENSE, word for word.
copyright=$extracted/usr/share/doc/kakeru/copyright
# The stand-alone licence paragraph follows a blank line; its text is indented.
licence_text=$(awk 'on { print } last == "" && $0 == "License: Expat" { on = 1 } { last = $0 }' \
  "$copyright" | sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$(tail -n +5 "$licence")" ] || fail "the copyright file's Expat text differs from LICENSE"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" \
  || fail "the copyright file is not machine-readable"
echo "$(basename "$package") holds the expected files and dependencies"
