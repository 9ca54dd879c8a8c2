#!/usr/bin/env bash
# The built KAKERU must look the same natively on Wayland as on X11: one
# game is played on each at the same time, on a private Xvfb and a private
# headless sway, and the title, the game (at the same time left) and the
# result must match to the pixel over the whole window, menu bar included.
# Fonts, sizes, colours and places are all in that picture.
#
# usage: looks_as_on_x11.sh KAKERU kakeru_probe wl_keys
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/screens_of_a_game.sh" x11 "$1" "$2" "$3" "$work/x11" &
x11_player=$!
bash "$here/screens_of_a_game.sh" wayland "$1" "$2" "$3" "$work/wayland" ||
  { wait $x11_player; echo "FAIL: the game on Wayland did not go through" >&2; exit 1; }
wait $x11_player || { echo "FAIL: the game on X11 did not go through" >&2; exit 1; }

# same SCREEN: whether both platforms show SCREEN alike.
same() {
  local difference
  if ! difference=$(QT_QPA_PLATFORM=offscreen "$2" same "$work/x11/$1.png" "$work/wayland/$1.png" 2>&1); then
    echo "FAIL: the $1 screen differs between X11 and Wayland: $difference" >&2
    exit 1
  fi
  echo "the $1 screen is the same on X11 and Wayland"
}

same title "$2"
compared=0
for shot in "$work"/wayland/game-*.png; do
  screen=$(basename "$shot" .png)
  [ -e "$work/x11/$screen.png" ] || continue
  same "$screen" "$2"
  compared=$((compared + 1))
done
[ $compared -gt 0 ] || { echo "FAIL: no game screen was seen at the same time left on both" >&2; exit 1; }
same result "$2"
echo "PASS: title, game and result look the same on X11 and on Wayland"
