#!/usr/bin/env bash
# The installed desktop entry, icons and AppStream metainfo pass the
# freedesktop validators, name each other consistently, show in one menu
# with search keywords, and state the licence of LICENSE.
# Usage: validate_desktop_files.sh PREFIX DESKTOP_ID APP_ID ICON_NAME WINDOW_CLASS LICENSE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prefix=$1 desktop_id=$2 app_id=$3 icon_name=$4 window_class=$5 licence=$6
require_tools desktop-file-validate appstreamcli file

desktop_entry=$prefix/share/applications/$desktop_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

desktop-file-validate "$desktop_entry" || fail "desktop-file-validate rejects $desktop_entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
# The tree check also finds the desktop entry that the metainfo launches.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejects the installed tree"

entry_value() {
  sed -n "s/^$1=//p" "$desktop_entry"
}
[ "$(entry_value Exec)" = KAKERU ] || fail "the desktop entry does not start KAKERU"
[ "$(entry_value Name)" = "モグタロウの　カケルドン" ] || fail "the desktop entry has the wrong name"
[ "$(entry_value Icon)" = "$icon_name" ] || fail "the desktop entry names another icon"
[ "$desktop_id" = "$app_id" ] || fail "the desktop entry $desktop_id is not named by the id $app_id"
[ "$(entry_value StartupWMClass)" = "$window_class" ] \
  || fail "the desktop entry does not name the window class $window_class"
[ -n "$(entry_value Keywords)" ] || fail "the desktop entry has no Keywords"
# Each main category is a menu of its own; one keeps the game in one menu.
main_categories=$(entry_value Categories | tr ';' '\n' \
  | grep -Ex 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$main_categories" = Game ] || fail "main categories other than Game alone: $(echo $main_categories)"

# The metainfo's licences: the project's is that of LICENSE, its own CC0.
xml_value() {
  sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" "$metainfo"
}
[ "$(head -n 1 "$licence")" = "MIT License" ] || fail "$licence is not the MIT licence"
[ "$(xml_value project_license)" = MIT ] || fail "the metainfo's project_license is not MIT"
[ "$(xml_value metadata_license)" = CC0-1.0 ] || fail "the metainfo's metadata_license is not CC0-1.0"
[ "$(xml_value id)" = "$app_id" ] || fail "the metainfo's id is not $app_id"

# Each icon must really have the size of the theme folder it sits in.
for size in 32 64 128; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  kind=$(file -b "$icon")
  [[ $kind == "PNG image data, $size x $size,"* ]] || fail "$icon is not a $size x $size PNG: $kind"
done
echo "desktop entry, icons and metainfo are valid"
