#!/usr/bin/env bash
# KAKERU takes no command line: with the toolkit's options -reverse, -style,
# -stylesheet, -qwindowgeometry, -platform and the like it shows the very
# same window, pixel for pixel, at the same place, under the same title and
# window class, as without them. The platform's environment variables
# still work: QT_SCALE_FACTOR=2 draws the window twice as large.
#
# usage: ignores_its_command_line.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

session_begin "$1" "$2"
readonly program=$kakeru
printf 'QWidget { background: red; color: yellow; }\n' >"$work/red.qss"

# run_with NAME ARG...: KAKERU started with ARG..., as a desktop entry or a
# terminal would pass them; what it shows is left in $work/NAME.*.
run_with() {
  local name=$1
  shift
  {
    echo '#!/usr/bin/env bash'
    printf 'exec %q' "$program"
    printf ' %q' "$@"
    echo
  } >"$work/$name.sh"
  chmod +x "$work/$name.sh"
  kakeru=$work/$name.sh
  kakeru_start
  # The game's own drawing of the title is at scale 1.
  if [ -z "${QT_SCALE_FACTOR:-}" ]; then
    waits_for title 30 || fail "$name: the title screen did not show as drawn by the game"
  fi
  "$probe" grab "$window" "$work/$name.png" || fail "$name: no screenshot"
  {
    xdotool getwindowgeometry --shell "$window" | grep -v '^WINDOW='
    xprop -id "$window" WM_CLASS WM_NAME _NET_WM_NAME
  } >"$work/$name.txt"
  kakeru_closes_cleanly
  kakeru=$program
}

run_with plain
echo "without options:"
cat "$work/plain.txt"

options=(
  "reverse|-reverse"
  "reverse_double_dash|--reverse"
  "style|-style|Windows"
  "stylesheet|-stylesheet|$work/red.qss"
  "window_geometry|-qwindowgeometry|200x120+30+40"
  "x11_geometry|-geometry|200x120+30+40"
  "window_title|-qwindowtitle|Other"
  "x11_title|-title|Other"
  "x11_name|-name|Other"
  "platform|-platform|offscreen"
  "display|-display|:9999"
  "x11_font_and_colours|-fn|fixed|-bg|red|-fg|yellow"
  "everything_at_once|-reverse|-style|Windows|-stylesheet|$work/red.qss|-qwindowgeometry|200x120+30+40"
)
for entry in "${options[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]}
  run_with "$name" "${fields[@]:1}"
  diff -u "$work/plain.txt" "$work/$name.txt" >&2 \
    || fail "$name: ${fields[*]:1} changed the window's place, size, title or class"
  cmp -s "$work/plain.png" "$work/$name.png" \
    || fail "$name: ${fields[*]:1} changed what the window shows"
  echo "${fields[*]:1}: the same window"
done

# The desktop's own settings still reach the toolkit.
QT_SCALE_FACTOR=2 run_with scaled
plain_width=$(sed -n 's/^WIDTH=//p' "$work/plain.txt")
scaled_width=$(sed -n 's/^WIDTH=//p' "$work/scaled.txt")
echo "QT_SCALE_FACTOR=2: width $scaled_width against $plain_width"
[ "$scaled_width" -eq $((2 * plain_width)) ] || fail "QT_SCALE_FACTOR=2 no longer scales the window"
echo "PASS: no option changes the window, and the environment still does"
