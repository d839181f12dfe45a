#!/usr/bin/env bash
# The picture window driven as a person would: a random picture from a folder gives a
# window of its size, Ctrl+I changes it, a right-button drag moves nothing, left drags
# move the window and the message and the exit command saves them; a picture that
# breaks brings the failure report while the window keeps its picture.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
convert -size 200x150 xc:'#996633' -quality 90 "$work/pics/b.jpg"

write_ini '[画像]' "フォルダ=$work/pics" '指定=1' '[ウィンドウ]' '左=100' '上=80'
start_program
sleep 0.5
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "100 80" ]] || fail "window at $x,$y, not at the stored 100,80"
[[ "$w x $h" == "300 x 200" || "$w x $h" == "200 x 150" ]] || fail "window is ${w}x${h}, no picture's size"
# The icon a task bar draws, in every size the window offers.
icons=$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -t'(' -k2 -n | paste -sd' ')
[[ $icons == "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48)" ]] || fail "the window's icons are: $icons"

# Ctrl+I draws again until the other picture comes up.
first="$w x $h"
changed=no
for i in $(seq 12); do
  xdotool mousemove --window "$win" 2 2 click 1
  xdotool key --window "$win" ctrl+i
  sleep 0.3
  read -r x y w h < <(geometry "$win")
  if [[ "$w x $h" != "$first" ]]; then changed=yes; break; fi
done
[[ $changed == yes ]] || fail "Ctrl+I never changed the picture"

# A right-button drag moves nothing (its release opens the menu).
read -r x0 y0 w h < <(geometry "$win")
xdotool mousemove --window "$win" 60 60 mousedown 3 mousemove_relative 30 30 mouseup 3
sleep 0.3
xdotool key Escape
sleep 0.2
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "$x0 $y0" ]] || fail "a right-button drag moved the window"

# A left drag of the picture moves the window.
drag_window "$win" 100 100
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "$((x0 + 40)) $((y0 + 20))" ]] || fail "window at $x,$y after the drag, not $((x0 + 40)),$((y0 + 20))"

# A left drag of the message (at the window's top-left corner) moves only the message.
xdotool mousemove --window "$win" 4 4 mousedown 1
for s in 1 2 3; do xdotool mousemove_relative 10 10; sleep 0.05; done
xdotool mouseup 1
sleep 0.3
read -r x2 y2 w h < <(geometry "$win")
[[ "$x2 $y2" == "$x $y" ]] || fail "dragging the message moved the window"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value 画像 指定) == 1 ]] || fail "random choice was lost"
[[ $(ini_value ウィンドウ 左) == "$x" && $(ini_value ウィンドウ 上) == "$y" ]] || fail "window position not saved"
[[ $(ini_value ラベル 左) == 30 && $(ini_value ラベル 上) == 30 ]] || fail "message position not saved: $(ini_value ラベル 左),$(ini_value ラベル 上)"

# A picture that breaks between two automatic changes: the failure report, and the
# window keeps its picture.
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[タイマー]' '使用=1' '間隔=2'
start_program
sleep 0.5
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "300 x 200" ]] || fail "the named picture is not shown"
printf 'BMbroken' >"$work/pics/a.bmp"
answer_box "$pid" 'ポムリカ for Windows' 50 "$win" || fail "no failure report for the broken picture"
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "300 x 200" ]] || fail "the window lost its picture's size"
kill -TERM "$pid"
wait_for_exit "$pid" 10 || fail "SIGTERM did not end the program"
echo ok
