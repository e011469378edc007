#!/usr/bin/env bash
# Draws the style sheet's images with ImageMagick, each at 1x and 2x: the tick of a checked box
# (white, for the accent-coloured box of every theme) and the spin box arrows in a dark ink (for
# the white theme) and a light ink (for the dark ones).
set -euo pipefail
assets="$(cd "$(dirname "$0")/.." && pwd)/assets"
for scale in 1 2; do
  suffix=""; [ "$scale" = 2 ] && suffix="@2x"
  s=$scale
  convert -size $((16 * s))x$((16 * s)) xc:none -fill none -stroke white -strokewidth $((2 * s)) \
    -draw "stroke-linecap round stroke-linejoin round polyline $((3 * s)),$((8 * s)) $((7 * s)),$((12 * s)) $((13 * s)),$((4 * s))" \
    "$assets/check_mark$suffix.png"
  for ink in dark:'#172133' light:'#e8edf6'; do
    name=${ink%%:*}; colour=${ink#*:}
    convert -size $((10 * s))x$((6 * s)) xc:none -fill "$colour" -stroke none \
      -draw "polygon 0,$((6 * s)) $((5 * s)),0 $((10 * s)),$((6 * s))" "$assets/arrow_up_$name$suffix.png"
    convert -size $((10 * s))x$((6 * s)) xc:none -fill "$colour" -stroke none \
      -draw "polygon 0,0 $((5 * s)),$((6 * s)) $((10 * s)),0" "$assets/arrow_down_$name$suffix.png"
  done
done
ls "$assets"
