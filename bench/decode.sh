#!/usr/bin/env bash
# Decoding of a 24-megapixel picture (6000 x 4000), whole processes on both sides, runs
# interleaved (A B A B ...), medians with their range:
#   our JPEG decoding against `djpeg -ppm -outfile /dev/null` (goal: ratio <= 1.0), baseline
#   and progressive;
#   our BMP decoding (24 bits) against bmp_reference, a plain read-and-convert program
#   (goal: ratio <= 1.1);
#   the peak resident memory of our decoding against 1.3 x width x height x 4 + 60 MB, plus
#   libjpeg's coefficient buffer (width x height x components x 2) for the progressive file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
runs=${RUNS:-7}

# The release build of the run command, these programs only.
for target in decode_bench bmp_reference; do
  BUILD_TARGET=$target "$root/scripts/build.sh" "$build" Release >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=6000 height=4000
source "$root/bench/timing.sh"
make_pictures "$work" "$width" "$height"

ours=("$build/bench/decode_bench" "$work/x.jpg") ref=(djpeg -ppm -outfile /dev/null "$work/x.jpg")
compare "JPEG baseline $(stat -c %s "$work/x.jpg") bytes" ours ref "<= 1.0"
ours=("$build/bench/decode_bench" "$work/p.jpg") ref=(djpeg -ppm -outfile /dev/null "$work/p.jpg")
compare "JPEG progressive $(stat -c %s "$work/p.jpg") bytes" ours ref "<= 1.0"
ours=("$build/bench/decode_bench" "$work/x.bmp") ref=("$build/bench/bmp_reference" "$work/x.bmp")
compare "BMP 24 bits $(stat -c %s "$work/x.bmp") bytes" ours ref "<= 1.1"

pixels_mb=$(awk -v w="$width" -v h="$height" 'BEGIN { print w * h * 4 / 1048576 }')
budget=$(awk -v p="$pixels_mb" 'BEGIN { print 1.3 * p + 60 }')
coefficients_mb=$(awk -v w="$width" -v h="$height" 'BEGIN { print w * h * 3 * 2 / 1048576 }')
echo "pixels ${pixels_mb} MiB; budget 1.3 x pixels + 60 MiB, progressive JPEG + ${coefficients_mb} MiB of coefficients"
peak_of "JPEG baseline decoding" "$budget" "$build/bench/decode_bench" "$work/x.jpg"
peak_of "JPEG progressive decoding" "$(awk -v b="$budget" -v c="$coefficients_mb" 'BEGIN { print b + c }')" \
  "$build/bench/decode_bench" "$work/p.jpg"
peak_of "BMP decoding" "$budget" "$build/bench/decode_bench" "$work/x.bmp"
