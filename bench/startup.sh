#!/usr/bin/env bash
# Start-up: the time from the start of the process to the painted picture, for a 320 x 240
# JPEG and a 24-bit BMP of the same picture (Xvfb, no window manager), the program against
# bench/qt_floor, the least a Qt 6 Widgets program does to show the file in a frameless window
# of its size. Ours shows it at 0,0 from its settings file, with its message over the top-left
# corner, which the watch leaves out.
# Each run is one whole process started by bench/paint_watch, which reads probes of the screen
# every 2 ms until they show the expected picture, then ends the process with SIGTERM: the time
# to the painted picture, the CPU time (user + system, up to the end) and the peak resident
# memory from wait4. Runs interleaved A B A B ..., $RUNS each (default 15) after one untimed run
# of each: medians with their range and the ratios ours / reference (goal: time <= 1.1).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-15}
build_release pomurika paint_watch qt_floor
source "$root/tests/e2e/harness.bash"

e2e_setup "$build/pomurika"
convert -size 320x240 -seed 1 plasma:fractal -depth 8 "$work/x.ppm"
cjpeg -quality 90 "$work/x.ppm" >"$work/x.jpg"
convert "$work/x.ppm" BMP3:"$work/x.bmp"

# One run of ours, from a fresh settings file: the program writes its own when it ends.
ours_once() {
  write_ini '[画像]' "ファイル名=$1" '指定=0' '[ウィンドウ]' '左=0' '上=0'
  "$build/bench/paint_watch" "$work/x.ppm" 0 0 -- "$work/app/pomurika"
}
floor_once() { "$build/bench/paint_watch" "$work/x.ppm" 0 0 -- "$build/bench/qt_floor" "$1"; }

# measure LABEL FILE
measure() { paired_runs ours_once floor_once "$2" | paired_report "$1" pomurika qt_floor paint:ms:1.1 cpu:ms peak:MiB; }

measure "320x240 JPEG" "$work/x.jpg"
measure "320x240 BMP" "$work/x.bmp"
