#!/usr/bin/env bash
# On a Wayland screen that scales by 2 (sway's `output scale 2`), natively:
# the about box keeps its logical size, and its icon is drawn from a picture
# of twice its size, not the 32 x 32 picture doubled into blocks.
#
# usage: sharp_icon_at_scale_2.sh KAKERU kakeru_probe wl_keys
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../sharp_icon.sh"

readonly scale=2
session_begin "$1" "$2" "$3"
swaymsg "output HEADLESS-1 scale $scale" >/dev/null || fail "sway would not scale its output"
kakeru_start
kakeru_type Alt_L Right Down Return # ヘルプ → バージョン情報
waits_for_window "$kakeru_caption" 30 "$main_window_id" || fail "the about box did not open"
[ "${window_box#* }" = 329x73 ] || fail "the about box is ${window_box#* } in logical pixels, not 329x73"

# Picture1 sits at 8,16 and the icon is 32 x 32, in logical pixels.
deadline=$((SECONDS + 10))
until grab "$work/about.png" "$window_box" &&
      icon_is_sharp "$work/about.png" $((8 * scale)) $((16 * scale)) $((32 * scale)); do
  [ $SECONDS -lt $deadline ] || fail "the about box's icon is not drawn from a picture of twice its size"
  sleep 0.2
done
shoot about-at-scale-2 "$window_box"
kakeru_closes_cleanly
echo "PASS: at scale $scale the about box's icon is drawn from a picture of twice its size"
