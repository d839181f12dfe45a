#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts pomurika. Without a
# display it runs the program under Xvfb, saves a screenshot, prints its path and ends
# the program through its exit command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BUILD_TARGET=pomurika "$root/scripts/build.sh" "$root/build/release" Release
exe="$root/build/release/pomurika"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$exe" "$@"
fi

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb
"$exe" "$@" &
pid=$!
win=$(wait_for_window "$pid") || { echo "pomurika did not show its window" >&2; kill "$pid" 2>/dev/null; exit 1; }
sleep 1.5  # let the first picture decode and paint
shot="$root/build/release/screenshot.png"
import -window root "$shot"
echo "Screenshot: $shot"
answer_box "$pid" "警告" 5 || true
exit_through_menu "$win"
wait_for_exit "$pid" 10 || { kill "$pid"; exit 1; }
