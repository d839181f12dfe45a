#!/usr/bin/env bash
# Decoding of a 24-megapixel picture (6000 x 4000), whole-process time, best of the runs:
#   our JPEG decoding against `djpeg -bmp` (goal: ratio <= 1.0),
#   our BMP decoding (24 bits) against ImageMagick's `convert x.bmp rgba:/dev/null` (goal: <= 0.25),
#   the peak resident memory of our JPEG decoding against 1.3 x width x height x 4 + 60 MB (goal: <= 1.0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
runs=${RUNS:-5}

# The release build of the run command, this program only.
BUILD_TARGET=decode_bench "$root/scripts/build.sh" "$build" Release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=6000 height=4000
echo "making the ${width}x${height} pictures..."
convert -size "${width}x${height}" -seed 1 plasma:fractal -quality 90 "$work/x.jpg"
convert "$work/x.jpg" BMP3:"$work/x.bmp"

source "$root/bench/timing.sh"

jpeg_ours=$(best_of "$build/bench/decode_bench" "$work/x.jpg")
jpeg_ref=$(best_of djpeg -bmp -outfile /dev/null "$work/x.jpg")
echo "JPEG $(stat -c %s "$work/x.jpg") bytes: ours ${jpeg_ours}s  djpeg ${jpeg_ref}s  ratio ours / djpeg: $(ratio "$jpeg_ours" "$jpeg_ref") (goal <= 1.0)"

bmp_ours=$(best_of "$build/bench/decode_bench" "$work/x.bmp")
bmp_ref=$(best_of convert "$work/x.bmp" rgba:/dev/null)
echo "BMP $(stat -c %s "$work/x.bmp") bytes: ours ${bmp_ours}s  convert ${bmp_ref}s  ratio ours / convert: $(ratio "$bmp_ours" "$bmp_ref") (goal <= 0.25)"

peak_kb=$(/usr/bin/time -f %M "$build/bench/decode_bench" "$work/x.jpg" 2>&1 >/dev/null | tail -n 1)
pixels_mb=$(awk -v w="$width" -v h="$height" 'BEGIN { printf "%.1f", w * h * 4 / 1048576 }')
budget_mb=$(awk -v p="$pixels_mb" 'BEGIN { printf "%.1f", 1.3 * p + 60 }')
peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "JPEG peak memory: ${peak_mb} MB for ${pixels_mb} MB of pixels; budget ${budget_mb} MB; ratio peak / budget: $(ratio "$peak_mb" "$budget_mb") (goal <= 1.0)"
