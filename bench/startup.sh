#!/usr/bin/env bash
# Start-up: the time from the start of the process to the painted picture, for a 320 x 240
# JPEG and a 24-bit BMP of the same picture (Xvfb, no window manager), the program against the
# in-process program of timing.sh's $baseline_rev (what the decoder processes cost) and against
# bench/qt_floor, the least a Qt 6 Widgets program does to show the file in a frameless window
# of its size. The two programs show it at 0,0 from their settings files, each copied under the
# same executable name to a folder of its own with its own settings file, their message over the
# top-left corner, which the watch leaves out.
# Each run is one whole process started by bench/paint_watch, which reads probes of the screen
# every 2 ms until they show the expected picture, then ends the process with SIGTERM: the time
# to the painted picture, and from wait4 of the process and of every process it left the CPU
# time (user + system, up to the end), the peak resident memory of the window's process and an
# upper bound of all of them together. Runs interleaved A B C A B C ..., $RUNS each (default 15)
# after one untimed run of each: medians with their range and the ratios ours / reference (goals:
# time <= 1.05 against the in-process program, <= 1.1 against qt_floor).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-15}
build_release pomurika paint_watch qt_floor
build_baseline
source "$root/tests/e2e/harness.bash"

e2e_setup "$build/pomurika"
mkdir "$work/baseline"
cp "$baseline_exe" "$work/baseline/pomurika"
convert -size 320x240 -seed 1 plasma:fractal -depth 8 "$work/x.ppm"
cjpeg -quality 90 "$work/x.ppm" >"$work/x.jpg"
convert "$work/x.ppm" BMP3:"$work/x.bmp"

# app_once DIR FILE: one run of the program in DIR, from a fresh settings file: the program
# writes its own when it ends.
app_once() {
  settings_in "$1" '[画像]' "ファイル名=$2" '指定=0' '[ウィンドウ]' '左=0' '上=0'
  "$build/bench/paint_watch" "$work/x.ppm" 0 0 -- "$1/pomurika"
}
ours_once() { app_once "$work/app" "$1"; }
baseline_once() { app_once "$work/baseline" "$1"; }
floor_once() { "$build/bench/paint_watch" "$work/x.ppm" 0 0 -- "$build/bench/qt_floor" "$1"; }

# measure LABEL FILE
measure() {
  paired_runs ours_once baseline_once floor_once "$2" |
    paired_report "$1" pomurika in-process qt_floor paint:ms:1.05:1.1 cpu:ms peak:MiB all:MiB
}

measure "320x240 JPEG" "$work/x.jpg"
measure "320x240 BMP" "$work/x.bmp"
