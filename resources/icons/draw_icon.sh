#!/usr/bin/env bash
# Draws the application icon (a neon ring with a playhead around a note, the
# look of the program's circular visualiser) with ImageMagick into the PNG sizes the
# desktop's hicolor theme uses. The PNGs are committed; run this only to
# change the artwork.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert -size 512x512 xc:none \
  -fill '#0d1424' -draw 'roundrectangle 16,16 496,496 96,96' \
  -fill none -stroke '#1f3a5a' -strokewidth 6 -draw 'circle 256,256 256,66' \
  -stroke '#2fe3ff' -strokewidth 22 -draw 'circle 256,256 256,76' \
  -stroke none -fill '#ff4fd8' -draw 'circle 383,129 383,101' \
  -stroke none -fill '#f4f7ff' -draw 'ellipse 222,330 46,36 0,360' \
  -draw 'rectangle 256,158 276,330' \
  -draw 'polygon 276,158 340,190 340,226 276,198' \
  -strip "$master"
for size in 48 128 256; do
  convert "$master" -resize ${size}x${size} -depth 8 -strip "tunewright-${size}.png"
done
