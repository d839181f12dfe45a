# Shared by the benchmark scripts; sourced first, it sets $root (the project) and $build (the
# release build). The scripts set $runs.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release

# make_pictures DIR WIDTH HEIGHT: DIR/x.jpg (baseline), DIR/p.jpg (progressive), both at
# full chroma resolution, and DIR/x.bmp (24 bits), all of one plasma picture.
make_pictures() {
  local dir=$1 width=$2 height=$3
  echo "making the ${width}x${height} pictures..."
  convert -size "${width}x${height}" -seed 1 plasma:fractal "$dir/x.ppm"
  cjpeg -quality 90 -sample 1x1 "$dir/x.ppm" >"$dir/x.jpg"
  cjpeg -quality 90 -sample 1x1 -progressive "$dir/x.ppm" >"$dir/p.jpg"
  convert "$dir/x.ppm" BMP3:"$dir/x.bmp"
  rm "$dir/x.ppm"
}

# "wall cpu" seconds of one run of a command (cpu = user + system), its output discarded.
run_times() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

# Sorting and the median, for the awk programs of the reports below.
awk_stats='
    function sort(v, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t } }
    function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'

# build_release TARGET...: builds these targets of the release build in $build. scripts/test.sh
# builds every target of the same folder with the same options: keep the two alike, as the
# first to configure the folder sets them.
build_release() {
  local target
  for target in "$@"; do
    BUILD_TARGET=$target "$root/scripts/build.sh" "$build" Release >/dev/null
  done
}

# compare LABEL A B [GOAL]: runs the commands held in the arrays named A and B alternately,
# A B A B ..., $runs times each after one untimed run of each (the page cache warm for both),
# so that drift of the machine falls on both sides alike. Prints for wall time and for CPU time
# (user + system, less disturbed by other work on a shared machine) the median of each side with
# its range, and the ratio of the medians with the range of the pairwise ratios.
compare() {
  local label=$1 goal=${4:-} i
  local -n cmd_a=$2 cmd_b=$3
  local -a ta=() tb=()
  "${cmd_a[@]}" >/dev/null
  "${cmd_b[@]}" >/dev/null
  for ((i = 0; i < runs; i++)); do
    ta+=("$(run_times "${cmd_a[@]}")")
    tb+=("$(run_times "${cmd_b[@]}")")
  done
  printf '%s\n' "${ta[@]}" | paste - <(printf '%s\n' "${tb[@]}") |
    awk -v label="$label" -v goal="$goal" -v na="${cmd_a[0]##*/}" -v nb="${cmd_b[0]##*/}" "$awk_stats"'
    function line(what, a, b, n,   r, i) {
      for (i = 1; i <= n; i++) r[i] = b[i] > 0 ? a[i] / b[i] : 0
      sort(a, n); sort(b, n); sort(r, n)
      printf "  %-4s %s median %.3fs (%.3f-%.3f), %s median %.3fs (%.3f-%.3f); ratio %.2f (pairs %.2f-%.2f)\n",
        what, na, median(a, n), a[1], a[n], nb, median(b, n), b[1], b[n], median(a, n) / median(b, n), r[1], r[n]
    }
    { n++; wa[n] = $1; ca[n] = $2; wb[n] = $3; cb[n] = $4 }
    END {
      printf "%s, %d runs each%s:\n", label, n, goal == "" ? "" : " (goal: ratio " goal ")"
      line("wall", wa, wb, n); line("cpu", ca, cb, n)
    }'
}

# budget_mb WIDTH HEIGHT [EXTRA_BYTES]: the memory budget of a picture in MiB, 1.3 x its 4-byte
# pixels + 60 MiB, plus a decoder's own buffers.
budget_mb() {
  awk -v w="$1" -v h="$2" -v extra="${3:-0}" 'BEGIN { print 1.3 * w * h * 4 / 1048576 + 60 + extra / 1048576 }'
}

# peak_report LABEL BUDGET_MB KIB...: the median of the peaks with their range, and the ratio
# median / budget.
peak_report() {
  local label=$1 budget=$2
  shift 2
  awk -v label="$label" -v budget="$budget" -v k="$*" "$awk_stats"'
    BEGIN {
      n = split(k, v, " ")
      sort(v, n)
      m = median(v, n)
      printf "%s: peak median %.1f MiB (%.1f-%.1f, %d runs), budget %.1f MiB; ratio peak / budget %.2f (goal <= 1.0)\n",
        label, m / 1024, v[1] / 1024, v[n] / 1024, n, budget, m / 1024 / budget
    }'
}

# peak_of LABEL BUDGET_MB COMMAND...: peak_report of $mem_runs runs of the command (default 3).
peak_of() {
  local label=$1 budget=$2 i
  shift 2
  local -a kb=()
  for ((i = 0; i < ${mem_runs:-3}; i++)); do
    kb+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)")
  done
  peak_report "$label" "$budget" "${kb[@]}"
}

# paired_runs A B ARG: runs the functions A and B with the argument ARG, one untimed run of each,
# then $runs pairs A B interleaved; prints each pair's outputs on one line, for paired_report.
paired_runs() {
  local i a b
  "$1" "$3" >/dev/null
  "$2" "$3" >/dev/null
  for ((i = 0; i < runs; i++)); do
    a=$("$1" "$3")
    b=$("$2" "$3")
    echo "$a $b"
  done
}

# paired_report LABEL NAME_A NAME_B METRIC...: reads one line per pair of runs, A's values then B's,
# each in the order of the METRICs, given as "name:unit" or "name:unit:goal", the goal the highest
# ratio A / B wanted. Prints for each metric the median of each side with its range, and the ratio
# of the medians with the range of the pairwise ratios and the goal.
paired_report() {
  local label=$1 na=$2 nb=$3
  shift 3
  awk -v label="$label" -v na="$na" -v nb="$nb" -v metrics="$*" "$awk_stats"'
    BEGIN { m = split(metrics, metric, " ") }
    { n++; for (k = 1; k <= m; k++) { a[k, n] = $k; b[k, n] = $(k + m) } }
    END {
      printf "%s, %d runs each:\n", label, n
      for (k = 1; k <= m; k++) {
        split(metric[k], f, ":")
        for (i = 1; i <= n; i++) { va[i] = a[k, i]; vb[i] = b[k, i]; r[i] = vb[i] > 0 ? va[i] / vb[i] : 0 }
        sort(va, n); sort(vb, n); sort(r, n)
        printf "  %-5s %s median %.1f %s (%.1f-%.1f), %s median %.1f %s (%.1f-%.1f); ratio %.2f (pairs %.2f-%.2f)%s\n",
          f[1], na, median(va, n), f[2], va[1], va[n], nb, median(vb, n), f[2], vb[1], vb[n],
          median(va, n) / median(vb, n), r[1], r[n], f[3] == "" ? "" : " (goal <= " f[3] ")"
      }
    }'
}
