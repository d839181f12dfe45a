#!/usr/bin/env bash
# The slideshow: the CPU time a change of picture costs, with 24-megapixel photo-like JPEGs
# (6000 x 4000, quality 90, 4:2:0, three different ones in a folder, drawn at random) fitted to a
# 1920 x 1080 screen (Xvfb, no window manager), changed every second; the program against the
# in-process program of timing.sh's $baseline_rev (what the decoder processes cost), each copied
# under the same executable name to a folder of its own with its own settings file.
# The changes are observed, not assumed: bench/slide_watch counts the opens of the folder's files
# (one per picture loaded, the first the start's) and ends the program with SIGTERM half a second
# after the open of the $CHANGES-th change (default 8), when that picture is done and the next not
# begun. A second run of the same program with the automatic change off then lasts exactly as long:
# the same start, one picture, the same idle time. The CPU per change is the difference of the two
# runs' CPU times (user + system of the whole process tree: slide_watch is the subreaper of the
# processes the program leaves, and adds them up) over the difference of their opens. Rounds of
# ours then the reference, each both runs, $RUNS rounds (default 5) after one untimed one: medians
# with their range and the ratios ours / reference (goal: CPU per change <= 1.1); also the CPU of
# the run without changes, the changes counted, and the slideshow run's peaks as bench/fit.sh
# gives them (the window's process; all the processes together, an upper bound).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-5}
changes=${CHANGES:-8}
build_release pomurika slide_watch
build_baseline
source "$root/tests/e2e/harness.bash"
Xvfb() { full_hd_xvfb "$@"; }

e2e_setup "$build/pomurika"
mkdir "$work/baseline" "$work/pics"
cp "$baseline_exe" "$work/baseline/pomurika"
echo "making three 6000x4000 photos..."
for seed in 1 2 3; do
  photo_ppm "$work/photo.ppm" 6000 4000 "$seed"
  cjpeg -quality 90 "$work/photo.ppm" >"$work/pics/$seed.jpg"
done
rm "$work/photo.ppm"

show=('[画像]' "フォルダ=$work/pics" '指定=1' '[ウィンドウ]' '左=0' '上=0' '[表示]' '収める=1' '[タイマー]' '間隔=1')
# show_once DIR CHANGES: the program in DIR with the automatic change on until CHANGES changes,
# then off for as long; prints the CPU per change, the CPU without changes, the changes and the
# first run's peaks.
show_once() {
  local dir=$1 on off
  settings_in "$dir" "${show[@]}" '使用=1'
  on=$("$build/bench/slide_watch" -n $(($2 + 1)) "$work/pics" -- "$dir/pomurika")
  settings_in "$dir" "${show[@]}" '使用=0'
  off=$("$build/bench/slide_watch" -d "${on%% *}" "$work/pics" -- "$dir/pomurika")
  awk '{ n = $2 - $7; printf "%.1f %.1f %d %.1f %.1f\n", (n > 0 ? ($3 - $8) / n : 0), $8, n, $4, $5 }' <<<"$on $off"
}
ours_once() { show_once "$work/app" "$1"; }
baseline_once() { show_once "$work/baseline" "$1"; }

paired_runs ours_once baseline_once "$changes" |
  paired_report "6000x4000 JPEGs fitted to 1620x1080, a change a second, $changes changes a run" pomurika in-process \
    change:ms:1.1 still:ms changes:pictures peak:MiB all:MiB
