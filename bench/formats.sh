#!/usr/bin/env bash
# Decoding of the further picture formats, each against its library's own command-line tool
# on the same file, whole processes on both sides, runs interleaved (A B A B ...), medians
# with their range (goal: ratio <= 1.05). Every file is made from one 6000 x 4000 photo-like
# picture; the tools write their output to /dev/null.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-7}
build_release decode_bench heif_reference
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=6000 height=4000
echo "making the ${width}x${height} pictures..."
convert -size "${width}x${height}" -seed 1 plasma:fractal "$work/x.ppm"
ours() { ours=("$build/bench/decode_bench" "$1"); }

convert "$work/x.ppm" PNG24:"$work/x.png"
ours "$work/x.png"
ref=(pngtopnm "$work/x.png")
compare "PNG RGB 8 bits $(stat -c %s "$work/x.png") bytes" ours ref "<= 1.05"

# giflib's own gif2rgb (giftopnm has a decoder of its own), its RGB on stdout.
convert "$work/x.ppm" -colors 256 "$work/x.gif"
ours "$work/x.gif"
ref=(gif2rgb "$work/x.gif")
compare "GIF 256 colours $(stat -c %s "$work/x.gif") bytes" ours ref "<= 1.05"

# tifftopnm reads through libtiff.
convert "$work/x.ppm" -depth 8 -compress lzw "$work/x.tif"
ours "$work/x.tif"
ref=(tifftopnm -quiet "$work/x.tif")
compare "TIFF RGB 8 bits LZW $(stat -c %s "$work/x.tif") bytes" ours ref "<= 1.05"

# dwebp decodes to RGB and writes it as a PPM.
cwebp -quiet -q 90 "$work/x.ppm" -o "$work/x.webp"
ours "$work/x.webp"
ref=(dwebp -quiet "$work/x.webp" -ppm -o /dev/null)
compare "WebP lossy $(stat -c %s "$work/x.webp") bytes" ours ref "<= 1.05"
cwebp -quiet -lossless "$work/x.ppm" -o "$work/x-lossless.webp"
ours "$work/x-lossless.webp"
ref=(dwebp -quiet "$work/x-lossless.webp" -ppm -o /dev/null)
compare "WebP lossless $(stat -c %s "$work/x-lossless.webp") bytes" ours ref "<= 1.05"

# heif-convert only writes files, each unlike ours (PNG and JPEG add an encoding, Y4M leaves out
# the conversion to RGB): heif_reference is its decoding alone. x265's fastest preset and
# libaom's fastest speed keep the making short.
heif-enc -q 90 -p preset=ultrafast "$work/x.png" -o "$work/x.heic" >/dev/null
ours "$work/x.heic"
ref=("$build/bench/heif_reference" "$work/x.heic")
compare "HEIC 8 bits 4:2:0 $(stat -c %s "$work/x.heic") bytes" ours ref "<= 1.05"
heif-enc -A -q 90 -p speed=9 "$work/x.png" -o "$work/x.avif" >/dev/null
ours "$work/x.avif"
ref=("$build/bench/heif_reference" "$work/x.avif")
compare "AVIF 8 bits 4:2:0 $(stat -c %s "$work/x.avif") bytes" ours ref "<= 1.05"
