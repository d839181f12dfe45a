#!/usr/bin/env bash
# The display goes before the program (a logout that ends the X server first, a crash of the
# server): Qt ends the program at once, which still saves what the session changed (a view
# setting from the menu, the window's place after a drag), also in the middle of a long
# decoding, and tells a save that fails on stderr.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

convert -size 300x200 xc:'#336699' "BMP3:$work/app/p.bmp"

# Ends the display under the program; the program must end within 10 s. Sets $status.
lose_display() {
  kill "$XVFB_PID"
  wait_for_exit "$pid" 10 || fail "$1: the program outlived its display"
  status=0
  wait "$pid" || status=$?
}

# --- the outline turned on from the menu and a drag, then the display goes ---
write_ini '[画像]' "ファイル名=$work/app/p.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80'
start_program 2>"$work/stderr"
sleep 0.5
xdotool mousemove --window "$win" 3 3 click 3
sleep 0.4
xdotool key v
sleep 0.3
xdotool key o
sleep 0.5
drag_window "$win" 150 100
read -r x y _ < <(geometry "$win")
[[ "$x $y" == "140 100" ]] || fail "the drag left the window at $x,$y"
lose_display "after a drag"
[[ $(ini_value 表示 縁取り) == 1 ]] || fail "the view setting was lost with the display: $(ini)"
[[ $(ini_value ウィンドウ 左),$(ini_value ウィンドウ 上) == 140,100 ]] || fail "the window's place was lost: $(ini)"
! grep -q '^pomurika:' "$work/stderr" || fail "a save without failure told one: $(cat "$work/stderr")"

# --- the display goes during a long decoding ---
long_jpeg "$work/app/long.jpg"
write_ini '[画像]' "ファイル名=$work/app/long.jpg" '指定=0' '[ウィンドウ]' '左=30' '上=40'
start_xvfb
# The window waits for its first picture: the display goes before it shows.
launch_program
decoding() { xdotool search --all --onlyvisible --pid "$pid" --name '読み込み中' >/dev/null; }
wait_until 20 decoding || fail "no progress window"
lose_display "during the decoding"
# Written only by a save: the interval's default.
[[ $(ini_value タイマー 間隔) == 30 ]] || fail "nothing saved when the display went during the decoding: $(ini)"

# --- a save that fails as the display goes: stderr tells the file and why ---
rm -f "$work/app/pomurika.INI" "$work/app/long.jpg"
mkdir "$work/app/pomurika.INI" # not even root can replace a folder by a file
start_xvfb
start_program 2>"$work/stderr"
answer_box "$pid" "警告" 20 || true
lose_display "with a failing save"
((status != 0)) || fail "a failed save as the display went ended with status 0"
grep -qx "pomurika: $work/app/pomurika.INI に書き込めません: Is a directory (EISDIR)" "$work/stderr" ||
  fail "stderr does not tell the failed save: $(cat "$work/stderr")"
echo "ok"
