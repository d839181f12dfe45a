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

# The last revision that decoded every picture inside the window's process, before the decoder
# processes came: the reference that tells what the processes cost.
baseline_rev=a1792b0

# build_baseline: builds the program of $baseline_rev, its tree exported once to
# build/baseline/src, with that tree's own build script in Release; sets $baseline_exe.
build_baseline() {
  local dir=$root/build/baseline
  baseline_exe=$dir/build/pomurika
  [[ -x $baseline_exe ]] && return
  if [[ ! -f $dir/src/CMakeLists.txt ]]; then
    mkdir -p "$dir/src"
    git -C "$root" archive "$baseline_rev" | tar -x -C "$dir/src"
  fi
  echo "building the in-process program of $baseline_rev..."
  BUILD_TARGET=pomurika "$dir/src/scripts/build.sh" "$dir/build" Release >/dev/null
}

# settings_in DIR LINE...: a fresh settings file for the program copied to DIR, from UTF-8 lines,
# as the harness's write_ini writes the one of $work/app.
settings_in() {
  local dir=$1
  shift
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP932 >"$dir/pomurika.INI"
}

# The harness starts Xvfb by name; a benchmark that fits pictures to a screen defines
# `Xvfb() { full_hd_xvfb "$@"; }`, which gives the harness's server a 1920 x 1080 screen with a
# black root.
full_hd_xvfb() {
  local -a args=()
  while (($#)); do
    if [[ $1 == -screen ]]; then
      args+=(-screen "$2" 1920x1080x24 -br)
      shift 3
    else
      args+=("$1")
      shift
    fi
  done
  exec Xvfb "${args[@]}"
}

# photo_ppm FILE WIDTH HEIGHT [SEED]: lightly blurred plasma, fine detail like a photo's and
# smooth spots for the probes of bench/paint_watch, as a binary PPM.
photo_ppm() {
  convert -size "$2x$3" -seed "${4:-1}" plasma:fractal -blur 0x0.5 -depth 8 "$1"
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

# paired_runs FUNCTION... ARG: runs each function with the argument ARG, one untimed run of each,
# then $runs rounds of them all in turn, A B C A B C ...; prints each round's outputs on one line,
# for paired_report.
paired_runs() {
  local arg=${*: -1} i f out
  local -a functions=("${@:1:$#-1}") round
  for f in "${functions[@]}"; do "$f" "$arg" >/dev/null; done
  for ((i = 0; i < runs; i++)); do
    round=()
    for f in "${functions[@]}"; do
      out=$("$f" "$arg")
      round+=("$out")
    done
    echo "${round[*]}"
  done
}

# paired_report LABEL NAME... METRIC...: reads one line per round of runs, the first side's values,
# then each reference's, each in the order of the METRICs. The first NAME is the side measured, the
# others its references; a METRIC is "name:unit" followed by the goal against each reference in
# order, ":goal" or ":" for none (the highest ratio first / reference wanted). Prints for each metric
# the median of each side with its range, and against each reference the ratio of the medians with
# the range of the ratios within the rounds, and the goal.
paired_report() {
  local label=$1
  shift
  local -a names=()
  while (($#)) && [[ $1 != *:* ]]; do
    names+=("$1")
    shift
  done
  awk -v label="$label" -v names="${names[*]}" -v metrics="$*" "$awk_stats"'
    BEGIN { s = split(names, name, " "); m = split(metrics, metric, " ") }
    { n++; for (j = 1; j <= s; j++) for (k = 1; k <= m; k++) v[j, k, n] = $((j - 1) * m + k) }
    END {
      printf "%s, %d runs each:\n", label, n
      for (k = 1; k <= m; k++) {
        split(metric[k], f, ":")
        line = sprintf("  %-7s", f[1])
        for (j = 1; j <= s; j++) {
          for (i = 1; i <= n; i++) x[i] = v[j, k, i]
          sort(x, n)
          med[j] = median(x, n)
          line = line sprintf("%s %s median %.1f %s (%.1f-%.1f)", j > 1 ? "," : "", name[j], med[j], f[2], x[1], x[n])
        }
        for (j = 2; j <= s; j++) {
          for (i = 1; i <= n; i++) r[i] = v[j, k, i] > 0 ? v[1, k, i] / v[j, k, i] : 0
          sort(r, n)
          goal = f[j + 1]
          line = line sprintf("%s %s / %s %.2f (rounds %.2f-%.2f)%s", j > 2 ? "," : "\n         ratio", name[1], name[j],
            med[j] > 0 ? med[1] / med[j] : 0, r[1], r[n], goal == "" ? "" : " (goal <= " goal ")")
        }
        print line
      }
    }'
}
