#!/usr/bin/env bash
# Peak resident memory of the real program under Xvfb showing a 24-megapixel picture
# (6000 x 4000) of each kind, against the budget 1.3 x width x height x 4 + 60 MB:
#   a baseline JPEG, a progressive JPEG (whose budget also holds libjpeg's coefficient buffer,
#   width x height x components x 2 bytes, which it needs for the whole picture while decoding)
#   and a 24-bit BMP. Each is shown $runs times (default 3): median peak, its range, and the
#   ratio median / budget (goal <= 1.0).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-3}
build_release pomurika
source "$root/tests/e2e/harness.bash"

e2e_setup "$build/pomurika"
width=6000 height=4000
make_pictures "$work" "$width" "$height"

# Sets $peak to the peak in KiB of one showing of the picture: the window has the picture's size
# once it is loaded, a JPEG decodes at its first draw, and the progress window goes when it is
# done. Not in a subshell: the harness's exit trap would run at its end.
show_once() {
  local i
  start_program "$1"
  for i in $(seq 300); do
    [[ $(geometry "$win" | awk '{print $3 "x" $4}') == "${width}x${height}" ]] && break
    sleep 0.1
  done
  sleep 1
  for i in $(seq 300); do
    [[ -z $(xdotool search --all --onlyvisible --pid "$pid" --name '読み込み中' 2>/dev/null) ]] && break
    sleep 0.1
  done
  sleep 1
  peak=$(awk '/VmHWM/{print $2}' "/proc/$pid/status")
  kill -TERM "$pid"
  wait_for_exit "$pid" 10 || kill -KILL "$pid"
}

# measure LABEL FILE EXTRA_BYTES: the program's peaks showing FILE $runs times.
measure() {
  local kb=() i
  for ((i = 0; i < runs; i++)); do
    show_once "$2"
    kb+=("$peak")
  done
  peak_report "$1: program" "$(budget_mb "$width" "$height" "$3")" "${kb[@]}"
}

measure "baseline JPEG" "$work/x.jpg" 0
measure "progressive JPEG (budget + coefficients)" "$work/p.jpg" $((width * height * 3 * 2))
measure "24-bit BMP" "$work/x.bmp" 0
