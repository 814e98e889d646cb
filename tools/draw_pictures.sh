#!/usr/bin/env bash
# Draws the four pictures of the home window into resources/ (ImageMagick). They are the program's own;
# run again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
convert=/usr/bin/convert
out=resources
S=96

page() {  # page <x0> <y0> <x1> <y1>: a white sheet with a folded top-right corner
  local x0=$1 y0=$2 x1=$3 y1=$4 f=16
  echo "fill white stroke '#4a4a4a' stroke-width 2 polygon $x0,$y0 $((x1-f)),$y0 $x1,$((y0+f)) $x1,$y1 $x0,$y1
        fill '#d8d8d8' polygon $((x1-f)),$y0 $((x1-f)),$((y0+f)) $x1,$((y0+f))"
}

lines() {  # lines <x0> <x1> <y0> <count> <colour>: text lines on a sheet
  local x0=$1 x1=$2 y=$3 n=$4 c=$5 d=""
  for ((i = 0; i < n; i++)); do
    local end=$x1
    (( i % 3 == 2 )) && end=$(( x0 + (x1 - x0) * 2 / 3 ))
    d+=" stroke '$c' stroke-width 3 line $x0,$y $end,$y"
    y=$((y + 8))
  done
  echo "$d"
}

# One File: a single sheet of text with a blue band.
$convert -size ${S}x${S} xc:none -draw "$(page 18 6 78 90)" \
  -draw "fill '#3b7dd8' stroke none rectangle 26 16 56 24" -draw "$(lines 26 70 36 6 '#7a7a7a')" \
  "$out/Doc.png"

# Multiple Files: an open folder with sheets standing in it.
$convert -size ${S}x${S} xc:none \
  -draw "fill '#e0a030' stroke '#8a5a10' stroke-width 2 polygon 8,22 34,22 40,30 88,30 88,84 8,84" \
  -draw "$(page 22 12 62 62)" -draw "$(page 36 18 76 68)" -draw "$(lines 42 70 34 3 '#7a7a7a')" \
  -draw "fill '#f4c050' stroke '#8a5a10' stroke-width 2 polygon 4,46 84,46 92,88 12,88" \
  "$out/document_open.png"

# File List: a sheet with a bulleted list.
list=""
for y in 26 42 58 74; do
  list+=" fill '#2e9e4e' stroke none circle 30,$y 34,$y stroke '#7a7a7a' stroke-width 3 line 40,$y 68,$y"
done
$convert -size ${S}x${S} xc:none -draw "$(page 18 6 78 90)" -draw "$list" "$out/FileList.png"

# Clipboard: a board with a clip and a sheet on it.
$convert -size ${S}x${S} xc:none \
  -draw "fill '#9a6a3a' stroke '#5a3a1a' stroke-width 2 roundrectangle 14,10 82,92 6,6" \
  -draw "fill white stroke '#4a4a4a' stroke-width 1 rectangle 22,22 74,86" \
  -draw "$(lines 28 68 36 6 '#7a7a7a')" \
  -draw "fill '#b8b8b8' stroke '#505050' stroke-width 2 roundrectangle 32,4 64,18 4,4" \
  "$out/user_desktop.png"

# The program's icon for the desktop: the sheet with two arrows turning it into another.
$convert -size 128x128 xc:none -draw "$(page 8 8 64 96)" -draw "$(lines 16 56 36 5 '#7a7a7a')" \
  -draw "fill '#3b7dd8' stroke none rectangle 16 18 44 26" \
  -draw "$(page 64 32 120 120)" -draw "$(lines 72 112 60 5 '#2e9e4e')" \
  -draw "fill '#2e9e4e' stroke none rectangle 72 42 100 50" \
  -draw "fill '#d83b3b' stroke none polygon 44,100 60,100 60,92 76,108 60,124 60,116 44,116" \
  packaging/tallowby.png
