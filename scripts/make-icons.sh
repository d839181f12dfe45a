#!/usr/bin/env bash
# Renders the application icon (data/pomurika.svg) into the PNG sizes kept beside it in
# data/icons/. The PNGs are committed; run this after changing the drawing.
set -euo pipefail
data=$(cd "$(dirname "$0")/../data" && pwd)
for size in 16 32 48 256; do
  convert -background none -density 300 "$data/pomurika.svg" -resize "${size}x${size}" -strip \
    "PNG32:$data/icons/pomurika-$size.png"
done
