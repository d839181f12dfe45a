#!/usr/bin/env bash
# A stored place far off the screen: the window comes up where it can be seen, 48 x 48 pixels of
# its top-left corner on the screen, and the exit command saves that place. The picture is a photo
# stored sideways with an orientation tag, so the window takes its upright size.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

mkdir "$work/pics"
convert -size 200x150 xc:'#336699' -quality 90 "$work/plain.jpg"
# Stored sideways, tagged with orientation 6.
source "$root/scripts/bytes.sh"
turned_jpeg "$work/plain.jpg" "$work/pics/photo.jpg"

write_ini '[画像]' "ファイル名=$work/pics/photo.jpg" '指定=0' '[ウィンドウ]' '左=5000' '上=5000'
start_program
sleep 0.5
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "150 x 200" ]] || fail "window is ${w}x${h}, not the upright 150x200"
read -r sw sh < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
[[ "$x $y" == "$((sw - 48)) $((sh - 48))" ]] || fail "window at $x,$y on a ${sw}x${sh} screen, not brought back"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value ウィンドウ 左) == "$x" && $(ini_value ウィンドウ 上) == "$y" ]] ||
  fail "saved $(ini_value ウィンドウ 左),$(ini_value ウィンドウ 上), not the place it was brought to"
echo ok
