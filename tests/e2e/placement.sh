#!/usr/bin/env bash
# A stored place far off the screen: the window comes up where it can be seen, 48 x 48 pixels of
# its top-left corner on the screen, and the exit command saves that place. The picture is a photo
# stored sideways with an orientation tag, so the window takes its upright size.
# Then under openbox: a picture wider than the screen, which openbox pushes to the screen's left
# edge, leaves the stored place alone and the next picture comes up there again, while a move by
# Alt+drag is the new stored place; the Menu key and Shift+F10 open the pop-up menu at the message;
# and with two monitors the options dialog and the about box come up on the picture window's one.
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

openbox >/dev/null 2>&1 &
add_cleanup "kill $! 2>/dev/null"
wait_until 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
convert -size 2000x300 xc:'#336699' "BMP3:$work/pics/wide.bmp"
convert -size 300x200 xc:'#993366' "BMP3:$work/pics/small.bmp"
at() { [[ $(geometry "$win" | cut -d' ' -f1-2) == "$1" ]]; }
sized() { [[ $(geometry "$win" | cut -d' ' -f3-4) == "$1" ]]; }
stored_place() { echo "$(ini_value ウィンドウ 左) $(ini_value ウィンドウ 上)"; }

# --- held inside by the window manager: the stored place stays, and the window goes back to it ---
write_ini '[画像]' "ファイル名=$work/pics/wide.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80' '[ラベル]' '左=40' '上=50'
# The window shows first at the picture's size, and the manager takes it at its place.
start_program
wait_until 5 at "100 80" || fail "the wide window did not show at its place: $(geometry "$win")"
# A picture handed over by a second start is taken as a drop.
"$work/app/pomurika" "$work/pics/small.bmp"
wait_until 5 at "100 80" || fail "the window did not go back to its place: $(geometry "$win")"
"$work/app/pomurika" "$work/pics/wide.bmp"
wait_until 5 at "0 80" || fail "the wide picture again: $(geometry "$win")"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(stored_place) == "100 80" ]] || fail "saved $(stored_place), not the place openbox held the window from"

# --- moved by the user with Alt+drag: the stored place follows ---
start_program
wait_until 5 at "100 80" || fail "after a restart: $(geometry "$win")"
xdotool mousemove 200 150
sleep 0.2
xdotool keydown alt
xdotool mousedown 1
for i in 1 2 3 4 5; do
  xdotool mousemove_relative 10 40
  sleep 0.1
done
xdotool mouseup 1
xdotool keyup alt
wait_until 5 at "150 280" || fail "Alt+drag moved the window to $(geometry "$win")"
"$work/app/pomurika" "$work/pics/small.bmp"
wait_until 5 sized "300 200" || fail "the handed-over picture was not shown"
at "150 280" || fail "after a user's move the next picture came up at $(geometry "$win")"

# --- the pop-up menu from the keyboard, at the message ---
# Prints the geometry of the program's window other than the picture window; false without one.
other_window() {
  local w
  w=$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$win" | head -n1 || true)
  [[ -n "$w" ]] && geometry "$w"
}
no_other_window() { ! other_window >/dev/null; }
xdotool windowactivate --sync "$win" 2>/dev/null || true
for key in Menu shift+F10; do
  xdotool mousemove 1000 900  # far from the message: the menu follows the message, not the pointer
  xdotool key "$key"
  wait_until 5 other_window >/dev/null || fail "$key opened no menu"
  read -r mx my _ < <(other_window)
  [[ "$mx $my" == "190 330" ]] || fail "$key opened the menu at $mx,$my, not at the message (190,330)"
  xdotool key Escape
  wait_until 5 no_other_window || fail "Escape did not close the menu of $key"
done
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(stored_place) == "150 280" ]] || fail "saved $(stored_place), not the place the user moved the window to"

# --- two monitors: the dialogs come up in the middle of the picture window's one ---
xrandr --setmonitor pomurika-left 640/160x1024/260+0+0 screen >/dev/null
xrandr --setmonitor pomurika-right 640/160x1024/260+640+0 none >/dev/null
[[ $(xrandr --listmonitors | head -n1) == "Monitors: 2" ]] || fail "no second monitor: $(xrandr --listmonitors)"
write_ini '[画像]' "ファイル名=$work/pics/small.bmp" '指定=0' '[ウィンドウ]' '左=800' '上=300'
start_program
# Prints the id of the program's window titled $1; false without one.
titled() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
# Is the middle of window $1 within 30 pixels of x $2 (its frame shifts it a little).
centred_at() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  (((x + w / 2 - $2) ** 2 <= 900))
}
xdotool mousemove --window "$win" 5 5 click 3
sleep 0.5
xdotool key o
dialog=$(wait_until 5 titled '^ｵﾌﾟｼｮﾝ設定$') || fail "the options command showed no dialog"
centred_at "$dialog" 960 || fail "the options dialog is at $(geometry "$dialog"), not on the right monitor"
xdotool key alt+a
about=$(wait_until 5 titled '^ﾊﾞｰｼﾞｮﾝ情報$') || fail "the about button showed no box"
centred_at "$about" 960 || fail "the about box is at $(geometry "$about"), not on the right monitor"
xdotool key Return
sleep 0.3
xdotool key Escape
sleep 0.3
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
echo ok
