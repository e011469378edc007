#!/usr/bin/env bash
# Draws assets/vellora_icon.png with ImageMagick: a rounded tile holding a table grid whose rows
# become the bars of a level meter, the player and the tag sheet in one picture.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/vellora_icon.png"
convert -size 256x256 xc:none \
  \( -size 256x256 radial-gradient:'#3a8fd0'-'#0d1726' \) -compose over \
  \( -size 256x256 xc:none -fill white -draw "roundrectangle 8,8 247,247 48,48" \) \
  -delete 0 -alpha off -compose copy_opacity -composite \
  -fill none -stroke 'rgba(255,255,255,0.28)' -strokewidth 3 \
  -draw "line 48,88 208,88" -draw "line 48,128 208,128" -draw "line 48,168 208,168" \
  -draw "line 96,56 96,200" \
  -stroke none -fill '#75c9ff' \
  -draw "roundrectangle 108,64 128,200 6,6" \
  -fill '#ffffff' -draw "roundrectangle 138,104 158,200 6,6" \
  -fill '#75c9ff' -draw "roundrectangle 168,84 188,200 6,6" \
  -fill '#ffd36e' -draw "circle 72,72 72,84" -draw "circle 72,112 72,122" -draw "circle 72,152 72,160" \
  -fill none -stroke '#ffffff' -strokewidth 6 -draw "roundrectangle 40,48 216,208 22,22" \
  "$out"
echo "$out"
