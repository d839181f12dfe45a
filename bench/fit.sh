#!/usr/bin/env bash
# A 24-megapixel photo-like JPEG (6000 x 4000, quality 90, 4:2:0) fitted to a 1920 x 1080 screen
# (Xvfb, black root, no window manager): the program with fitting on against
# `feh --scale-down --borderless` showing the same file, a baseline and a progressive file. Both
# show the 1620 x 1080 picture at 0,0: ours from its settings file, feh by itself when there is no
# window manager (its -g +0+0 would turn the scaling off).
# Each run is one whole process started by bench/paint_watch, which reads probes of the screen
# every 2 ms until they show the expected picture (ImageMagick's resize of the source), then ends
# the process with SIGTERM: the time from the start to the painted picture, and the CPU time
# (user + system, up to the end) and peak resident memory from wait4. Runs interleaved
# A B A B ..., $RUNS each (default 7) after one untimed run of each: medians with their range and
# the ratios ours / feh (goals: time <= 0.5, peak <= 1.0).
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-7}
build_release pomurika paint_watch

command -v feh >/dev/null || {
  echo "feh is missing: scripts/install-deps.sh installs it" >&2
  exit 1
}
source "$root/tests/e2e/harness.bash"

# The harness's Xvfb with this benchmark's screen: 1920 x 1080, a black root.
Xvfb() {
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

e2e_setup "$build/pomurika"
width=6000 height=4000
fit_w=$((width * 1080 / height)) fit_h=1080
echo "making the ${width}x${height} photo..."
# Lightly blurred plasma: fine detail like a photo's, and smooth spots for the probes.
convert -size "${width}x${height}" -seed 1 plasma:fractal -blur 0x0.5 -depth 8 "$work/photo.ppm"
cjpeg -quality 90 "$work/photo.ppm" >"$work/x.jpg"
cjpeg -quality 90 -progressive "$work/photo.ppm" >"$work/p.jpg"
convert "$work/photo.ppm" -resize "${fit_w}x${fit_h}!" -depth 8 "$work/fitted.ppm"
rm "$work/photo.ppm"

watch=("$build/bench/paint_watch" "$work/fitted.ppm" 0 0 --)
# One run of ours, from a fresh settings file: the program writes its own when it ends.
ours_once() {
  write_ini '[画像]' "ファイル名=$1" '指定=0' '[ウィンドウ]' '左=0' '上=0' '[表示]' '収める=1'
  "${watch[@]}" "$work/app/pomurika"
}
# feh warns on every start that there is no window manager to ask for a borderless window.
feh_once() { "${watch[@]}" feh --scale-down --borderless "$1" 2> >(grep -v 'MWM hints' >&2); }

# measure LABEL FILE
measure() { paired_runs ours_once feh_once "$2" | paired_report "$1" pomurika feh paint:ms:0.5 cpu:ms peak:MiB:1.0; }

measure "baseline JPEG $(stat -c %s "$work/x.jpg") bytes, ${width}x${height} fitted to ${fit_w}x${fit_h}" "$work/x.jpg"
measure "progressive JPEG $(stat -c %s "$work/p.jpg") bytes, ${width}x${height} fitted to ${fit_w}x${fit_h}" "$work/p.jpg"
