#!/usr/bin/env bash
# The zip as it is shipped, without running it: KAKERU.exe and chime.dll
# carry the program's icon and a version resource (the product's name and
# version), every DLL that any file of it imports from outside Windows is
# in it, and no file names a folder of the machine it was built on.
#
# usage: zip_holds_a_whole_program.sh VERSION SOURCE_DIR   (KAKERU_WINDOWS_BUILD)
set -euo pipefail
version=$1
source_dir=$2
build=${KAKERU_WINDOWS_BUILD:-}
zip=$(ls "$build"/KAKERU-*-windows-x64.zip 2>/dev/null | head -n 1 || true)
if [ -z "$zip" ]; then
  echo "SKIP: no Windows build named by KAKERU_WINDOWS_BUILD (bash scripts/windows-build.sh makes it)" >&2
  exit 77
fi
objdump=x86_64-w64-mingw32-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && unzip -q "$zip")
folder=$work/$(basename "$zip" .zip)
[ -d "$folder" ] || fail "the zip holds no folder $(basename "$folder")"

for file in KAKERU.exe chime.dll; do
  [ -f "$folder/$file" ] || fail "no $file in the zip"
  # Resource types 3 (an icon), 14 (the icon group) and 16 (the version).
  types=$(for id in $("$objdump" -p "$folder/$file" | awk '/The .rsrc Resource Directory/ { on = 1 }
             on && /^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }'); do
             printf '%d\n' "$id"
           done | sort -n | tr '\n' ' ')
  [ "$types" = "3 14 16 " ] || fail "$file has the resources of types '$types', not an icon and a version"
  texts=$(strings -el "$folder/$file")
  grep -qx KAKERU <<<"$texts" && grep -A1 -x ProductName <<<"$texts" | grep -qx KAKERU ||
    fail "$file does not name the product KAKERU"
  grep -A1 -x ProductVersion <<<"$texts" | grep -qx "$version" || fail "$file is not version $version"
done

# What the files import: Windows' own DLLs, or DLLs in the zip.
shipped=$(cd "$folder" && find . -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
while read -r binary; do
  for import in $("$objdump" -p "$binary" | sed -n 's/^\tDLL Name: //p'); do
    lower=$(tr 'A-Z' 'a-z' <<<"$import")
    grep -qx "$lower" <<<"$shipped" && continue
    case $lower in
      qt6*|sdl2*|lib*|chime*) fail "${binary#"$folder"/} imports $import, which is not in the zip" ;;
    esac
  done
done < <(find "$folder" -iname '*.dll' -o -iname '*.exe')

# No path of the build machine: the sources, the build trees, the cache, home.
for path in "$source_dir" "$build" "${XDG_CACHE_HOME:-$HOME/.cache}/kakeru" "$HOME/"; do
  hits=$(grep -rlaF "$path" "$folder" || true)
  [ -z "$hits" ] || fail "these files name $path: $hits"
done
# One time, the package's, in every binary's header and for every file the
# zip holds, as UTC: so the zip is the same from build to build and in any
# time zone. (A zip stores a time zone's local time, rounded up to 2 s.)
stamps=$(find "$folder" -iname '*.dll' -o -iname '*.exe' | while read -r binary; do
  TZ=UTC date -d "$(TZ=UTC "$objdump" -p "$binary" | awk -F'\t+' '$1 == "Time/Date" { print $2; exit }')" +%s
done | sort -u)
[ "$(wc -l <<<"$stamps")" -eq 1 ] || fail "the binaries carry different times in their headers: $stamps"
stored=$(zipinfo -T "$zip" | awk '/^[-d]/ { print $7 }' | sort -u)
expected=$(TZ=UTC date -d "@$(((stamps + 1) / 2 * 2))" +%Y%m%d.%H%M%S)
[ "$stored" = "$expected" ] || fail "the zip stores the times '$stored', not the binaries' $expected (UTC)"
echo "PASS: the zip holds $(cd "$folder" && find . -type f | wc -l) files, with the icon and version $version in KAKERU.exe and chime.dll, nothing missing and no build path"
