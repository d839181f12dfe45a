#!/usr/bin/env bash
# A 24-megapixel photo-like JPEG (6000 x 4000, quality 90, 4:2:0) fitted to a 1920 x 1080 screen
# (Xvfb, black root, no window manager): the program with fitting on against
# `feh --scale-down --borderless` showing the same file, and against the in-process program of
# timing.sh's $baseline_rev (what the decoder processes cost), a baseline and a progressive file.
# All show the 1620 x 1080 picture at 0,0: the two programs from their settings files (each
# copied under the same executable name to a folder of its own), feh by itself when there is no
# window manager (its -g +0+0 would turn the scaling off).
# Each run is one whole process started by bench/paint_watch, which reads probes of the screen
# every 2 ms until they show the expected picture (ImageMagick's resize of the source), then ends
# the process with SIGTERM: the time from the start to the painted picture, and from wait4 of the
# process and of every process it left the CPU time (user + system, up to the end), the peak
# resident memory of the window's process ("peak") and an upper bound of all of them together
# ("all": the window's peak plus the largest of the others'). Runs interleaved A B C A B C ...,
# $RUNS each (default 7) after one untimed run of each: medians with their range and the ratios
# ours / reference (goals: time <= 0.5 against feh; the window's peak <= 1.0 against the
# in-process program's, all the processes' <= 1.0 against feh's).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-7}
build_release pomurika paint_watch
build_baseline

command -v feh >/dev/null || {
  echo "feh is missing: scripts/install-deps.sh installs it" >&2
  exit 1
}
source "$root/tests/e2e/harness.bash"
Xvfb() { full_hd_xvfb "$@"; }

e2e_setup "$build/pomurika"
mkdir "$work/baseline"
cp "$baseline_exe" "$work/baseline/pomurika"
width=6000 height=4000
fit_w=$((width * 1080 / height)) fit_h=1080
echo "making the ${width}x${height} photo..."
photo_ppm "$work/photo.ppm" "$width" "$height"
cjpeg -quality 90 "$work/photo.ppm" >"$work/x.jpg"
cjpeg -quality 90 -progressive "$work/photo.ppm" >"$work/p.jpg"
convert "$work/photo.ppm" -resize "${fit_w}x${fit_h}!" -depth 8 "$work/fitted.ppm"
rm "$work/photo.ppm"

watch=("$build/bench/paint_watch" "$work/fitted.ppm" 0 0 --)
# app_once DIR FILE: one run of the program in DIR, from a fresh settings file: the program
# writes its own when it ends.
app_once() {
  settings_in "$1" '[画像]' "ファイル名=$2" '指定=0' '[ウィンドウ]' '左=0' '上=0' '[表示]' '収める=1'
  "${watch[@]}" "$1/pomurika"
}
ours_once() { app_once "$work/app" "$1"; }
baseline_once() { app_once "$work/baseline" "$1"; }
# feh warns on every start that there is no window manager to ask for a borderless window. The
# filter runs beside the watch, in a pipeline, not as a child it would wait for.
feh_once() {
  { "${watch[@]}" feh --scale-down --borderless "$1" 2>&1 >&3 | { grep -v 'MWM hints' >&2 || true; }; } 3>&1
}

# measure LABEL FILE
measure() {
  paired_runs ours_once baseline_once feh_once "$2" |
    paired_report "$1" pomurika in-process feh paint:ms::0.5 cpu:ms peak:MiB:1.0: all:MiB::1.0
}

measure "baseline JPEG $(stat -c %s "$work/x.jpg") bytes, ${width}x${height} fitted to ${fit_w}x${fit_h}" "$work/x.jpg"
measure "progressive JPEG $(stat -c %s "$work/p.jpg") bytes, ${width}x${height} fitted to ${fit_w}x${fit_h}" "$work/p.jpg"
