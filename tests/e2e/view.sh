#!/usr/bin/env bash
# The view settings on a desktop with openbox and a tint2 task bar, each turned on from the
# pop-up menu by keyboard: fitting keeps large pictures inside the work area, the outline
# makes the message readable on black and on white, the desktop layer keeps the window
# below the others, out of the task bar and through "show desktop"; each is kept after a
# restart, and a user who never turns one on keeps a settings file without them. Then a
# window manager that starts after the program, and a folder with a broken picture in a
# slideshow that is reported once.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

mkdir "$work/pics"
convert -size 6000x4000 gradient:'#203040-#c0a080' -quality 85 "$work/pics/wide.jpg"
convert -size 3000x4000 gradient:'#604020-#20a0c0' -quality 85 "$work/pics/tall.jpg"
# Wider than ImageMagick's own limits allow: a 24-bit BMP written by hand.
python3 -c '
import struct, sys
w, h = 30000, 1
row = bytes([0x80, 0x80, 0x80]) * w + bytes((-3 * w) % 4)
sys.stdout.buffer.write(b"BM" + struct.pack("<IHHI", 54 + len(row) * h, 0, 0, 54)
    + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(row) * h, 2835, 2835, 0, 0) + row * h)
' >"$work/pics/line.bmp"
convert -size 400x300 xc:black "BMP3:$work/pics/black.bmp"
convert -size 400x300 xc:white "BMP3:$work/pics/white.bmp"

# Chooses item key $2 of the "表示" submenu of window $1 by keyboard.
view_item() {
  xdotool mousemove --window "$1" 3 3 click 3
  sleep 0.4
  xdotool key v
  sleep 0.3
  xdotool key "$2"
  sleep 0.5
}
# Ends the program through its exit command; $1 says where.
exit_program() {
  exit_through_menu "$win"
  wait_for_exit "$pid" 10 || fail "$1: the exit command did not end the program"
}
restart() {
  exit_program "restart"
  start_program
  sleep 0.8
}
# The work area as "x y width height".
work_area() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}'; }
inside_work_area() {
  local x y w h ax ay aw ah
  read -r x y w h < <(geometry "$win")
  read -r ax ay aw ah < <(work_area)
  ((x >= ax && y >= ay && x + w <= ax + aw && y + h <= ay + ah)) ||
    fail "$1: window $w x $h at $x,$y is not inside the work area $aw x $ah at $ax,$ay"
}
states() { xprop -id "$win" _NET_WM_STATE _NET_WM_WINDOW_TYPE; }
at_bottom() { stacking | head -n1 | grep -qix "$(printf '0x%x' "$1")"; }

# --- a window manager that starts late: the window keeps its place, size and manners ---
write_ini '[画像]' "ファイル名=$work/pics/black.bmp" '指定=0' '[ウィンドウ]' '左=130' '上=90' '[表示]' 'デスクトップ=1'
start_program
sleep 0.5
openbox >/dev/null 2>&1 &
add_cleanup "kill $! 2>/dev/null"
wait_until 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
sleep 1.5
read -r x y w h < <(geometry "$win")
[[ "$x $y $w $h" == "130 90 400 300" ]] || fail "after a late window manager: $w x $h at $x,$y"
states | grep -q _NET_WM_WINDOW_TYPE_DESKTOP || fail "the late window manager lost the desktop type: $(states)"
states | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the late window manager lost the states: $(states)"
exit_program "late window manager"

tint2 >/dev/null 2>&1 &
add_cleanup "kill $! 2>/dev/null"
wait_until 10 bash -c "xprop -root _NET_WORKAREA | grep -qv ', 1024$'" || fail "no task bar took its room"

# --- all off: the settings file stays as it always was ---
write_ini '[画像]' "ファイル名=$work/pics/wide.jpg" '指定=0'
start_program
sleep 1
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "6000 x 4000" ]] || fail "without fitting the window is $w x $h"
exit_program "all off"
! ini | grep -q '表示' || fail "a settings file with nothing turned on got the view section"
cp "$work/app/pomurika.INI" "$work/before.INI"
start_program
sleep 1
exit_program "all off, again"
cmp -s "$work/before.INI" "$work/app/pomurika.INI" || fail "the settings file changed with nothing turned on"

# --- fitting, turned on by keyboard, kept after a restart ---
start_program
sleep 1
view_item "$win" f
wait_until 10 bash -c "xwininfo -id $win | grep -q 'Width: [0-9]\{1,4\}$'" || fail "fitting did not shrink the window"
inside_work_area "6000 x 4000"
read -r x y w h < <(geometry "$win")
read -r ax ay aw ah < <(work_area)
# Aspect kept: the longer relative side fills its room.
((w == aw || h == ah)) || fail "the fitted window $w x $h fills neither side of $aw x $ah"
(((w * 4000 - h * 6000) ** 2 <= (6000 * 2) ** 2)) || fail "the fitted window $w x $h lost the aspect ratio"
restart
inside_work_area "6000 x 4000 after a restart"
[[ $(ini_value 表示 収める) == 1 ]] || fail "fitting was not saved"
for pic in tall.jpg line.bmp; do
  exit_program "next picture"
  ini | sed "s|^ファイル名=.*|ファイル名=$work/pics/$pic|" | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$work/next.INI"
  mv "$work/next.INI" "$work/app/pomurika.INI"
  start_program
  sleep 1
  inside_work_area "$pic"
done
read -r x y w h < <(geometry "$win")
((h == 1)) || fail "the 30000 x 1 picture fitted to height $h"

# --- the outline: black text on black, white text on white ---
# Prints the contrast ratio between the darkest and the lightest pixel around the message.
contrast_around_message() {
  local x y w h
  read -r x y w h < <(geometry "$win")
  import -window root -crop "120x40+$((x + 6))+$((y + 6))" +repage "$work/label.png"
  convert "$work/label.png" -colorspace RGB -colorspace Gray -format '%[fx:minima.intensity] %[fx:maxima.intensity]' info: |
    awk '{ printf "%.2f\n", ($2 + 0.05) / ($1 + 0.05) }'
}
for case in "black.bmp 0" "white.bmp 16777215"; do
  read -r pic color <<<"$case"
  # The 1-pixel-high window has no room for a click: the end of the session saves as well.
  kill -TERM "$pid"
  wait_for_exit "$pid" 10 || fail "SIGTERM did not end the program"
  write_ini '[フォント]' 'サイズ=14' "カラー=$color" '[画像]' "ファイル名=$work/pics/$pic" '指定=0' \
    '[ラベル]' '左=10' '上=10' '[ウィンドウ]' '左=40' '上=40'
  start_program
  sleep 1
  ratio=$(contrast_around_message)
  awk -v r="$ratio" 'BEGIN { exit !(r < 1.5) }' || fail "$pic: the message shows before the outline ($ratio)"
  view_item "$win" o
  ratio=$(contrast_around_message)
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "$pic: contrast with the outline is $ratio"
done
restart
[[ $(ini_value 表示 縁取り) == 1 ]] || fail "the outline was not saved"
ratio=$(contrast_around_message)
awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "the outline was not kept after a restart ($ratio)"

# --- the desktop layer ---
xmessage -geometry 300x200+60+60 cover &
cover=$!
add_cleanup "kill $cover 2>/dev/null"
cover_win=$(wait_until 10 xdotool search --onlyvisible --classname xmessage | head -n1)
[[ -n "$cover_win" ]] || fail "no cover window"
view_item "$win" d
wait_until 5 bash -c "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_BELOW" || fail "no below state: $(states)"
states | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "still in the task bar: $(states)"
states | grep -q _NET_WM_STATE_SKIP_PAGER || fail "still in the pager: $(states)"
[[ $(xprop -id "$win" _NET_WM_DESKTOP | sed 's/.*= //') == 4294967295 ]] || fail "not on every workspace"
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "40 40" ]] || fail "the desktop layer moved the window to $x,$y"
wait_until 5 at_bottom "$win" || fail "the window is not below the others"
xdotool mousemove --window "$win" 380 280 click 1
sleep 0.5
at_bottom "$win" || fail "a click raised the window kept on the desktop"
wmctrl -k on
sleep 1
xwininfo -id "$win" | grep -q 'IsViewable' || fail "show desktop hid the window"
wmctrl -k off
sleep 0.5
# A second start shows it, until another window is used.
"$work/app/pomurika"
wait_until 5 above "$win" "$cover_win" || fail "a second start did not show the window"
xdotool windowactivate --sync "$cover_win" 2>/dev/null || wmctrl -i -a "$cover_win"
wait_until 5 at_bottom "$win" || fail "the window did not go back to the desktop"
restart
[[ $(ini_value 表示 デスクトップ) == 1 ]] || fail "the desktop layer was not saved"
wait_until 5 bash -c "xprop -id $win _NET_WM_WINDOW_TYPE | grep -q DESKTOP" || fail "the desktop layer was not kept after a restart"
# Turned off, it is an ordinary window again.
view_item "$win" d
wait_until 5 bash -c "! xprop -id $win _NET_WM_STATE | grep -q SKIP_TASKBAR" || fail "still out of the task bar: $(states)"
states | grep -q _NET_WM_WINDOW_TYPE_NORMAL || fail "not an ordinary window again: $(states)"
exit_program "desktop layer off"
[[ $(ini_value 表示 デスクトップ) == 0 ]] || fail "the desktop layer turned off was not saved"
kill "$cover"

# --- a slideshow with a broken picture: one report, then the others go on ---
mkdir "$work/show"
convert -size 200x100 xc:'#336699' "BMP3:$work/show/a.bmp"
convert -size 210x100 xc:'#993366' "BMP3:$work/show/b.bmp"
printf 'BMbroken' >"$work/show/c.bmp"
write_ini '[画像]' "フォルダ=$work/show" '指定=1' '[タイマー]' '使用=1' '間隔=1'
start_program
reports=0
for i in $(seq 100); do
  if answer_box "$pid" 'ポムリカ for Windows' 2 "$win"; then reports=$((reports + 1)); fi
done
((reports == 1)) || fail "the broken picture was reported $reports times in about 20 changes"
kill -TERM "$pid"
wait_for_exit "$pid" 10 || fail "SIGTERM did not end the program"
echo ok
