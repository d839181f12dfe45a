#!/usr/bin/env bash
# Writes the sample pictures that the build places beside the executable (its default picture
# folder): make-samples.sh <folder>. Deterministic content, made with ImageMagick.
set -euo pipefail
out=${1:?usage: make-samples.sh <folder>}
mkdir -p "$out"

# A 480 x 360 baseline JPEG: evening sky, sun, hills.
convert -size 480x360 gradient:'#1d2b64'-'#f8cdda' \
  -fill '#ffd86b' -draw 'circle 340,150 340,110' \
  -fill '#2e5d3a' -draw 'polygon 0,360 0,270 120,215 250,280 380,230 480,265 480,360' \
  -fill '#1f3f28' -draw 'polygon 0,360 0,320 160,285 300,330 480,300 480,360' \
  -strip -quality 90 "$out/sample1.jpg"

# A 640 x 400 progressive JPEG: a plasma field with a frame.
convert -size 640x400 -seed 20240501 plasma:'#3a7bd5'-'#f9d423' -blur 0x2 \
  -fill none -stroke white -strokewidth 6 -draw 'roundrectangle 20,20 619,379 24,24' \
  -strip -interlace plane -quality 85 "$out/sample2.jpg"

# A 400 x 300 BMP of 24 bits per pixel: a radial gradient with rings.
convert -size 400x300 radial-gradient:'#fff3b0'-'#335c67' \
  -fill none -stroke '#e09f3e' -strokewidth 4 -draw 'circle 200,150 200,60' \
  -stroke '#9e2a2b' -draw 'circle 200,150 200,100' \
  -strip -type TrueColor BMP3:"$out/sample3.bmp"
