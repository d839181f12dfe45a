#!/usr/bin/env bash
# A window kept on the desktop, under openbox and a tint2 task bar, takes twenty pictures
# handed over by "Open with" in a row and stays on the desktop through each: its type, below
# every other window, out of the task bar, never withdrawn; the picture changes every time.
# A second start without a file still shows it until another window is used.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

start_desktop

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
convert -size 240x160 xc:'#996633' "BMP3:$work/pics/b.bmp"
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80' '[表示]' 'デスクトップ=1'

xmessage -geometry 300x200+60+60 cover &
cover=$!
add_cleanup "kill $cover 2>/dev/null"
cover_win=$(wait_until 10 xdotool search --onlyvisible --classname xmessage | head -n1)
[[ -n "$cover_win" ]] || fail "no cover window"

start_program
at_bottom() { stacking | head -n1 | grep -qix "$(printf '0x%x' "$1")"; }
on_desktop() {
  xprop -id "$win" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DESKTOP &&
    xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_BELOW &&
    xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
    xwininfo -id "$win" | grep -q IsViewable && at_bottom "$win"
}
manners() { xprop -id "$win" _NET_WM_WINDOW_TYPE _NET_WM_STATE; xwininfo -id "$win" | grep 'Map State'; }
size_is() {
  local w h
  read -r _ _ w h < <(geometry "$win")
  [[ "$w x $h" == "$1" ]]
}
wait_until 5 on_desktop || fail "not on the desktop at start: $(manners)"

for i in $(seq 20); do
  if ((i % 2)); then pic=b size="240 x 160"; else pic=a size="300 x 200"; fi
  timeout 10 "$work/app/pomurika" "$work/pics/$pic.bmp" || fail "hand-over $i: the second start failed"
  wait_until 5 size_is "$size" || fail "hand-over $i: $pic.bmp did not show"
  # Each look at the window, however soon, finds it on the desktop.
  for look in 1 2 3; do
    on_desktop || fail "hand-over $i left the desktop: $(manners)"
    sleep 0.1
  done
done
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# A second start without a file shows the window, until another window is used.
timeout 10 "$work/app/pomurika" || fail "the plain second start failed"
wait_until 5 above "$win" "$cover_win" || fail "a second start did not show the window"
xdotool windowactivate --sync "$cover_win" 2>/dev/null || wmctrl -i -a "$cover_win"
wait_until 5 on_desktop || fail "the window did not go back to the desktop: $(manners)"

kill "$cover"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value 表示 デスクトップ) == 1 ]] || fail "the desktop layer was not saved"
[[ $(ini_value 画像 ファイル名) == "$work/pics/a.bmp" ]] || fail "the last picture handed over was not saved"
echo ok
