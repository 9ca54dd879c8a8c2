#!/usr/bin/env bash
# On an X11 screen that Qt scales by 2 (QT_SCALE_FACTOR=2): the window icon
# KAKERU gives the window manager comes in sizes of twice 32 x 32 and more,
# and the about box's icon is drawn from a picture of twice its size, not
# the 32 x 32 picture scaled up.
#
# usage: sharp_icons_at_scale_2.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sharp_icon.sh"

readonly scale=2
session_begin "$1" "$2"
export QT_SCALE_FACTOR=$scale
kakeru_start

sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
echo "the window icon comes as: $sizes"
grep -q "Icon ($((32 * scale)) x $((32 * scale)))" <<<"$sizes" ||
  fail "the window icon has no picture of $((32 * scale)) x $((32 * scale)) ($sizes)"

xdotool key --window "$window" Alt_L Right Down Return # ヘルプ → バージョン情報
about_box() {
  about=$(xdotool search --onlyvisible --all --pid "$kakeru_pid" --name "^$("$probe" caption)\$" |
    grep -vx "$window" | head -n 1) && [ -n "$about" ]
}
polls_until 30 about_box || fail "the about box did not open"

# Picture1 sits at 8,16 and the icon is 32 x 32, in logical pixels.
deadline=$((SECONDS + 10))
until "$probe" grab "$about" "$work/about.png" &&
      icon_is_sharp "$work/about.png" $((8 * scale)) $((16 * scale)) $((32 * scale)); do
  [ $SECONDS -lt $deadline ] || fail "the about box's icon is not drawn from a picture of twice its size"
  sleep 0.2
done
shoot about-at-scale-2
kakeru_closes_cleanly
echo "PASS: at scale $scale both icons come from pictures of twice their size"
