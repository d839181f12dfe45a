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
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-7}
# The release build of the run command, these programs only.
build_release decode_bench bmp_reference
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=6000 height=4000
make_pictures "$work" "$width" "$height"

ours=("$build/bench/decode_bench" "$work/x.jpg") ref=(djpeg -ppm -outfile /dev/null "$work/x.jpg")
compare "JPEG baseline $(stat -c %s "$work/x.jpg") bytes" ours ref "<= 1.0"
ours=("$build/bench/decode_bench" "$work/p.jpg") ref=(djpeg -ppm -outfile /dev/null "$work/p.jpg")
compare "JPEG progressive $(stat -c %s "$work/p.jpg") bytes" ours ref "<= 1.0"
ours=("$build/bench/decode_bench" "$work/x.bmp") ref=("$build/bench/bmp_reference" "$work/x.bmp")
compare "BMP 24 bits $(stat -c %s "$work/x.bmp") bytes" ours ref "<= 1.1"

coefficients=$((width * height * 3 * 2))
echo "budget 1.3 x pixels + 60 MiB; the progressive JPEG's also holds libjpeg's $((coefficients >> 20)) MiB of coefficients"
peak_of "JPEG baseline decoding" "$(budget_mb "$width" "$height")" "$build/bench/decode_bench" "$work/x.jpg"
peak_of "JPEG progressive decoding" "$(budget_mb "$width" "$height" "$coefficients")" \
  "$build/bench/decode_bench" "$work/p.jpg"
peak_of "BMP decoding" "$(budget_mb "$width" "$height")" "$build/bench/decode_bench" "$work/x.bmp"
