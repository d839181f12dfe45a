#!/usr/bin/env bash
# Peak resident memory and time of decoding a 24-megapixel portrait photo stored sideways
# (6000 x 4000 with orientation 6, shown 4000 x 6000) against the same photo without the tag, as
# whole processes of decode_bench, runs interleaved A B A B. Turning the picture must not cost a
# second full-size buffer: goal peak ratio turned / plain <= 1.05.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-5}

build_release decode_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=6000 height=4000
echo "making the ${width}x${height} photo..."
convert -size "${width}x${height}" -seed 1 plasma:fractal -quality 90 "$work/plain.jpg"
# The same file tagged with orientation 6.
source "$root/scripts/bytes.sh"
turned_jpeg "$work/plain.jpg" "$work/turned.jpg"

# Peak resident kilobytes and wall seconds of one decoding.
measure() { /usr/bin/time -f "%M %e" "$build/bench/decode_bench" "$1" 2>&1 >/dev/null | tail -n 1; }

declare -a plain_kb turned_kb plain_s turned_s
for ((i = 0; i < runs; i++)); do
  read -r kb s < <(measure "$work/plain.jpg")
  plain_kb+=("$kb") plain_s+=("$s")
  read -r kb s < <(measure "$work/turned.jpg")
  turned_kb+=("$kb") turned_s+=("$s")
done

# Median, lowest and highest of the arguments.
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s\n", m, v[1], v[NR] }'; }

read -r pm plo phi < <(stats "${plain_kb[@]}")
read -r tm tlo thi < <(stats "${turned_kb[@]}")
read -r ps pslo pshi < <(stats "${plain_s[@]}")
read -r ts tslo tshi < <(stats "${turned_s[@]}")
awk -v pm="$pm" -v plo="$plo" -v phi="$phi" -v tm="$tm" -v tlo="$tlo" -v thi="$thi" -v w="$width" -v h="$height" \
  -v ps="$ps" -v pslo="$pslo" -v pshi="$pshi" -v ts="$ts" -v tslo="$tslo" -v tshi="$tshi" -v runs="$runs" 'BEGIN {
  printf "%d runs each, medians (lowest-highest); pixels %.1f MB\n", runs, w * h * 4 / 1048576
  printf "peak memory: without tag %.1f MB (%.1f-%.1f), orientation 6 %.1f MB (%.1f-%.1f)\n",
    pm / 1024, plo / 1024, phi / 1024, tm / 1024, tlo / 1024, thi / 1024
  printf "ratio peak turned / plain: %.3f (goal <= 1.05)\n", tm / pm
  printf "time: without tag %.2fs (%.2f-%.2f), orientation 6 %.2fs (%.2f-%.2f); ratio turned / plain: %.2f\n",
    ps, pslo, pshi, ts, tslo, tshi, ts / ps
}'
