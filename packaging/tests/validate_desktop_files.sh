#!/usr/bin/env bash
# The installed desktop entry, icons and AppStream metainfo pass the
# freedesktop validators and name each other consistently.
# Usage: validate_desktop_files.sh PREFIX DESKTOP_ID APP_ID ICON_NAME
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prefix=$1 desktop_id=$2 app_id=$3 icon_name=$4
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

# Each icon must really have the size of the theme folder it sits in.
for size in 32 128; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  kind=$(file -b "$icon")
  [[ $kind == "PNG image data, $size x $size,"* ]] || fail "$icon is not a $size x $size PNG: $kind"
done
echo "desktop entry, icons and metainfo are valid"
