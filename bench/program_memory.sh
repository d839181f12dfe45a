#!/usr/bin/env bash
# Peak resident memory of the real program showing a 24-megapixel JPEG (6000 x 4000)
# under Xvfb, against the picture's pixel size: goal peak <= 1.3 x width x height x 4 + 60 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_TARGET=pomurika "$root/scripts/build.sh" "$root/build/release" Release >/dev/null
source "$root/tests/e2e/harness.bash"

e2e_setup "$root/build/release/pomurika"
width=6000 height=4000
echo "making the ${width}x${height} picture..."
convert -size "${width}x${height}" -seed 1 plasma:fractal -quality 90 "$work/x.jpg"
start_program "$work/x.jpg"
# The picture decodes at its first draw; the progress window goes when it is done.
sleep 1
for i in $(seq 100); do
  [[ -z $(xdotool search --all --onlyvisible --pid "$pid" --name '読み込み中' 2>/dev/null) ]] && break
  sleep 0.1
done
sleep 1
peak_kb=$(awk '/VmHWM/{print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait_for_exit "$pid" 10 || kill -KILL "$pid"

awk -v kb="$peak_kb" -v w="$width" -v h="$height" 'BEGIN {
  size = w * h * 4; budget = 1.3 * size + 60 * 1048576; peak = kb * 1024
  printf "program peak RSS: %.1f MB; pixels %.1f MB; budget %.1f MB; ratio peak / budget: %.2f (goal <= 1.0)\n",
    peak / 1048576, size / 1048576, budget / 1048576, peak / budget
}'
