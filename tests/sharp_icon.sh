# Sourced by the tests of the icons on a screen that scales by 2: whether a
# screenshot shows the about box's icon drawn from a picture of twice its
# size, rather than the 32 x 32 picture scaled up, doubled into blocks or
# smoothed into a blur (ImageMagick measures).
#
#   icon_is_sharp SHOT X Y SIZE   the SIZE x SIZE device pixels at X,Y of
#                                 SHOT are nearly all the icon's own three
#                                 colours, with red among them, and not all
#                                 in blocks of 2 x 2; says what it found

icon_is_sharp() {
  local shot=$1 x=$2 y=$3 size=$4 region=$work/icon-region.png blocks=$work/icon-blocks.png
  convert "$shot" -crop "${size}x${size}+$x+$y" +repage "$region" || return 1
  local own red finer
  # Pixels of each colour, as "COUNT: (...) #RRGGBB ..." lines.
  read -r own red < <(convert "$region" -format %c histogram:info:- |
    awk '{ count = $1 + 0 }
         /#FFFFFF|#FF0000|#800000/ { own += count }
         /#FF0000/ { red += count }
         END { print own + 0, red + 0 }')
  # The region redrawn from every other pixel, each doubled: what the 32 x 32
  # picture doubled would show. A sharp picture differs from it.
  convert "$region" -sample 50% -sample 200% "$blocks"
  finer=$(compare -metric AE "$region" "$blocks" null: 2>&1 || true)
  echo "icon at ${x},${y}: $own of $((size * size)) pixels in its own colours, $red red," \
       "${finer%% *} finer than 2 x 2 blocks"
  [ "$red" -gt 0 ] && [ $((own * 100)) -ge $((size * size * 95)) ] && [ "${finer%% *}" -gt 0 ]
}
