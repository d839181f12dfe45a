#!/usr/bin/env bash
# Writes the small seed corpora of bmp_fuzz and jpeg_fuzz into fuzz/corpus/ (ImageMagick and
# cjpeg for the usual variants, a few bitmaps by hand for headers those tools never write).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bmp="$root/fuzz/corpus/bmp_fuzz"
jpg="$root/fuzz/corpus/jpeg_fuzz"
mkdir -p "$bmp" "$jpg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$root/scripts/bytes.sh"

convert -size 16x12 -seed 7 plasma: "$work/src.ppm"
convert -size 16x12 -seed 7 plasma: -colors 8 "$work/few.ppm"

convert "$work/src.ppm" BMP3:"$bmp/info40-24bit.bmp"
convert "$work/src.ppm" -colors 16 BMP3:"$bmp/info40-4bit.bmp"
convert "$work/src.ppm" -monochrome BMP3:"$bmp/info40-1bit.bmp"
convert "$work/few.ppm" -type palette -compress RLE BMP3:"$bmp/info40-rle8.bmp"
convert "$work/few.ppm" -type palette BMP2:"$bmp/core-8bit.bmp"
convert "$work/src.ppm" BMP2:"$bmp/core-24bit.bmp"
convert "$work/src.ppm" -define bmp:subtype=RGB565 BMP:"$bmp/info124-565.bmp"
convert "$work/src.ppm" -alpha set BMP:"$bmp/info124-32bit.bmp"

# 52-byte header, 16-bit 5-5-5 bit fields, 2 x 2 top-down.
hex "424D 4A000000 00000000 42000000
     34000000 02000000 FEFFFFFF 0100 1000 03000000 08000000 00000000 00000000 00000000 00000000
     007C0000 E0030000 1F000000
     FF7F0000 1F00E003" >"$bmp/info52-555-top-down.bmp"
# 56-byte header, 32-bit bit fields in an unusual order, 2 x 1.
hex "424D 4E000000 00000000 46000000
     38000000 02000000 01000000 0100 2000 03000000 08000000 00000000 00000000 00000000 00000000
     0000FF00 00FF0000 FF000000 000000FF
     11223344 55667788" >"$bmp/info56-32bit.bmp"
# 40-byte header with its three masks after it, 32 bits, 1 x 1.
hex "424D 46000000 00000000 42000000
     28000000 01000000 01000000 0100 2000 03000000 04000000 00000000 00000000 00000000 00000000
     0000FF00 00FF0000 FF000000
     11223344" >"$bmp/info40-bitfields.bmp"
# RLE4, 5 x 2: a run, end of line, absolute 3, delta, a run, end of picture.
hex "424D 66000000 00000000 56000000
     28000000 05000000 02000000 0100 0400 02000000 10000000 00000000 00000000 08000000 00000000
     00000000 FFFFFF00 0000FF00 00FF0000 FF000000 80808000 40404000 C0C0C000
     0512 0000 0003 3450 0002 0100 0160 0001" >"$bmp/info40-rle4.bmp"
# Hostile: 60 bytes that declare 16384 x 16384 run-length pixels, a gigabyte to fill.
hex "424D 3C000000 00000000 3A000000
     28000000 00400000 00400000 0100 0800 01000000 00000000 00000000 00000000 01000000 00000000
     FFFFFF00
     0001" >"$bmp/rle8-16384-squared.bmp"

cjpeg -quality 75 "$work/src.ppm" >"$jpg/baseline.jpg"
cjpeg -progressive "$work/src.ppm" >"$jpg/progressive.jpg"
cjpeg -grayscale -progressive "$work/src.ppm" >"$jpg/grey-progressive.jpg"
cjpeg -grayscale "$work/src.ppm" >"$jpg/grey.jpg"
cjpeg -arithmetic "$work/src.ppm" >"$jpg/arithmetic.jpg"
cjpeg -restart 1B -sample 1x1 "$work/src.ppm" >"$jpg/restart-444.jpg"
convert "$work/src.ppm" -strip -colorspace CMYK "$jpg/cmyk.jpg"
# Hostile: a small progressive file whose frame header declares 16384 x 16384.
python3 - "$jpg/progressive.jpg" "$jpg/progressive-16384-squared.jpg" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
sof = data.index(b"\xff\xc2")
data[sof + 5:sof + 9] = (16384).to_bytes(2, "big") * 2
open(sys.argv[2], "wb").write(data)
PY
