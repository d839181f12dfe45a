#!/usr/bin/env bash
# On a desktop with openbox and a tint2 task bar, turned on from the 表示 submenu by keyboard:
# locked in place, dragging the picture or the message moves nothing while the menu still opens;
# an opacity of 75 % is the window's opacity property, which a compositing desktop applies. Both
# are kept after a restart; 100 % again makes the window opaque.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"
start_desktop

convert -size 300x200 xc:'#336699' "BMP3:$work/app/a.bmp"
write_ini '[画像]' "ファイル名=$work/app/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80' '[ラベル]' '左=20' '上=30'
opacity() { xprop -id "$win" _NET_WM_WINDOW_OPACITY | sed -n 's/.* = //p'; }
# Is the window opaque: no opacity property, or the full one.
opaque() { [[ -z $(opacity) || $(opacity) == 4294967295 ]]; }
# Is the opacity property 75 % (Qt may round it through 8 bits).
at_three_quarters() { [[ -n $(opacity) ]] && awk -v v="$(opacity)" 'BEGIN { exit !(v / 4294967295 > 0.74 && v / 4294967295 < 0.76) }'; }
place() { geometry "$win" | cut -d' ' -f1-2; }
start_program
sleep 0.5
opaque || fail "an opacity before any was chosen: $(opacity)"
view_item l
drag_window "$win" 200 150
[[ $(place) == "100 80" ]] || fail "a drag of the locked picture moved the window to $(place)"
drag_window "$win" 25 35  # on the message
[[ $(place) == "100 80" ]] || fail "a drag of the locked message moved the window to $(place)"
view_item p "Down Down Return"
wait_until 5 at_three_quarters || fail "75 % gave the opacity property '$(opacity)'"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value 表示 固定) == 1 && $(ini_value 表示 不透明度) == 75 ]] || fail "not kept: $(ini)"
[[ $(ini_value ラベル 左),$(ini_value ラベル 上) == 20,30 ]] || fail "the locked message was stored moved: $(ini)"

# --- after a restart: still locked and at 75 %; back to 100 % it is opaque ---
start_program
sleep 0.5
at_three_quarters || fail "after a restart the opacity property is '$(opacity)'"
drag_window "$win" 200 150
[[ $(place) == "100 80" ]] || fail "after a restart a drag moved the locked window to $(place)"
view_item p "Return"
wait_until 5 opaque || fail "100 % left the opacity property '$(opacity)'"
view_item l
drag_window "$win" 200 150
[[ $(place) == "140 100" ]] || fail "unlocked, a drag moved the window to $(place), not 140,100"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value 表示 固定) == 0 && $(ini_value 表示 不透明度) == 100 ]] || fail "not kept as turned off: $(ini)"
echo ok
