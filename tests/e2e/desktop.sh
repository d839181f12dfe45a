#!/usr/bin/env bash
# The program on a desktop with a window manager and a task bar: minimised it keeps
# running and a second start brings it back on top; two copies under different names
# each keep their own activation channel; a drag of a picture larger than the screen
# leaves nothing unpainted; SIGTERM during a long decoding ends it at once, with the
# save, and the stored place of the window openbox holds inside the work area stays; Qt
# acts on none of its own options; without a display it says so and fails.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

# --- no display at all: one line, a failing status, no core dump ---
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/app/pomurika" >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 ]] || fail "without a display the status is $status, not 1"
[[ $(wc -l <"$work/err") == 1 ]] || fail "without a display: $(cat "$work/err")"

openbox >/dev/null 2>&1 &
add_cleanup "kill $! 2>/dev/null"
for i in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
tint2 >/dev/null 2>&1 &
add_cleanup "kill $! 2>/dev/null"

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
convert -size 100x50 xc:'#996633' "BMP3:$work/pics/b.bmp"

# Is window $1 mapped and viewable.
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

# --- two copies; the first started with Qt options, which it must not act on ---
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80'
cp "$work/app/pomurika.INI" "$work/app/pomurika2.INI"
cp "$work/app/pomurika" "$work/app/pomurika2"
start_program -display :987 -reverse "$work/pics/b.bmp"
first=$pid first_win=$win
sleep 0.5
read -r x y w h < <(geometry "$first_win")
[[ "$w x $h" == "300 x 200" ]] || fail "the first argument is not the first argument: window ${w}x${h}"

# The second copy asks for Wayland, which the program does not use while X is there.
QT_QPA_PLATFORM=wayland "$work/app/pomurika2" &
second=$!
add_cleanup "kill $second 2>/dev/null"
second_win=$(wait_for_window "$second") || fail "the second copy showed no window"
sleep 0.5

# --- minimised, the first copy keeps running; a second start brings it back on top ---
xdotool windowminimize --sync "$first_win"
wait_until 5 bash -c "xwininfo -id $first_win | grep -q IsUnMapped" || fail "the window was not minimised"
sleep 1
kill -0 "$first" 2>/dev/null || fail "minimising ended the program"
"$work/app/pomurika"
wait_until 5 viewable "$first_win" || fail "a second start did not bring the minimised window back"
wait_until 5 above "$first_win" "$second_win" || fail "the window came back below the other copy"

# --- ending the first copy leaves the second one's channel alone ---
exit_through_menu "$first_win"
wait_for_exit "$first" 10 || fail "the exit command did not end the program"
xdotool windowminimize --sync "$second_win"
wait_until 5 bash -c "xwininfo -id $second_win | grep -q IsUnMapped" || fail "the second copy was not minimised"
"$work/app/pomurika2"
wait_until 5 viewable "$second_win" || fail "a second start of the other copy did not bring it back"
exit_through_menu "$second_win"
wait_for_exit "$second" 10 || fail "the exit command did not end the second copy"

# --- a picture larger than the screen dragged up and left: nothing stays black ---
convert -size 1600x1200 xc:'#336699' "BMP3:$work/pics/big.bmp"
write_ini '[画像]' "ファイル名=$work/pics/big.bmp" '指定=0' '[ラベル]' '左=0' '上=0' '[ウィンドウ]' '左=0' '上=0'
start_program
sleep 0.5
xdotool mousemove 600 500 mousedown 1
for s in 1 2 3 4 5; do
  xdotool mousemove_relative -- -40 -30
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "-200 -150" ]] || fail "window at $x,$y after the drag, not -200,-150"
# Above the task bar at the bottom.
import -window root -crop 1280x900+0+0 +repage "$work/shot.png"
black=$(convert "$work/shot.png" -format %c histogram:info:- | awk '/#000000/{print $1 + 0}')
[[ ${black:-0} == 0 ]] || fail "$black black pixels after the drag"

# --- during a long decoding: a second start brings the window forward at once; SIGTERM saves
# and ends the program at once ---
long_jpeg "$work/pics/long.jpg"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
decoding() { xdotool search --all --onlyvisible --pid "$pid" --name '読み込み中' >/dev/null; }
# SIGTERM ends the program within a second, with the save; $1 says when.
terminate_within_a_second() {
  kill -TERM "$pid"
  local start took
  start=$(date +%s%N)
  wait_for_exit "$pid" 10 || fail "SIGTERM $1 did not end the program"
  took=$((($(date +%s%N) - start) / 1000000))
  ((took < 1000)) || fail "SIGTERM $1 took $took ms"
  [[ $(ini_value タイマー 間隔) == 30 ]] || fail "nothing saved at the end of the session $1"
}

# The large picture handed over by a second start while a small one shows, another window
# then put over the picture window: a second start during the decoding raises it.
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=30' '上=40'
start_program
timeout 10 "$work/app/pomurika" "$work/pics/long.jpg" || fail "the second start with a picture failed"
wait_until 20 decoding || fail "no progress window"
xmessage -geometry 200x100+40+50 cover &
cover=$!
add_cleanup "kill $cover 2>/dev/null"
cover_win=$(wait_until 10 xdotool search --onlyvisible --classname xmessage | head -n1)
[[ -n "$cover_win" ]] || fail "no cover window"
wait_until 5 above "$cover_win" "$win" || fail "the cover window is not on top"
"$work/app/pomurika"
wait_until 5 above "$win" "$cover_win" || fail "a second start during the decoding did not bring the window forward"
decoding || fail "the decoding was over before the window came forward: the picture is too small"
kill "$cover"

# SIGTERM during that decoding. The window, sized to the picture at its header, is wider than
# the work area and held inside it by openbox: its stored place stays.
terminate_within_a_second "during the decoding"
place="$(ini_value ウィンドウ 左),$(ini_value ウィンドウ 上)"
[[ $place == 30,40 ]] || fail "the window held inside the work area was saved at $place, not 30,40"

# SIGTERM during the first picture's decoding, before the window shows.
rm -f "$work/app/pomurika.INI"
write_ini '[画像]' "ファイル名=$work/pics/long.jpg" '指定=0' '[ウィンドウ]' '左=30' '上=40'
launch_program
wait_until 20 decoding || fail "no progress window at the start"
! xdotool search --all --onlyvisible --pid "$pid" --name 'ポムリカ for Windows' >/dev/null ||
  fail "the picture window showed before its picture"
terminate_within_a_second "during the first decoding"
echo ok
