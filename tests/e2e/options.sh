#!/usr/bin/env bash
# The options dialog driven as a person would: opened from the right-click menu, the
# message text changed and confirmed with Enter; the picture window then shows the new
# message and nothing else changes on it, and the exit command saves the new text.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
day=$(($(today_date_value) + 10))
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[指定日]' "指定日=$day" \
  '[ラベル]' '左=20' '上=30' '[ウィンドウ]' '左=100' '上=80'
start_program
sleep 0.5
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "300 x 200" ]] || fail "the picture is not shown (${w}x${h})"
import -window "$win" "$work/before.png"

open_options
# The message text's mnemonic, then the new text over the old one, then Enter for OK.
xdotool key alt+m
xdotool key ctrl+a
xdotool type --delay 20 'Only %d days'
xdotool key Return
for i in $(seq 50); do
  xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' >/dev/null 2>&1 && fail "Enter did not close the dialog"
sleep 0.5
import -window "$win" "$work/after.png"
read -r x2 y2 w2 h2 < <(geometry "$win")
[[ "$x2 $y2 $w2 $h2" == "$x $y $w $h" ]] || fail "the window moved or changed its size"

# The changed pixels lie where the message is: from its place at 20,30, one line high.
changed=$(convert "$work/before.png" "$work/after.png" -compose difference -composite -threshold 1% -format '%@' info:)
[[ "$changed" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no change on the picture window ($changed)"
cw=${BASH_REMATCH[1]} ch=${BASH_REMATCH[2]} cx=${BASH_REMATCH[3]} cy=${BASH_REMATCH[4]}
((cw > 0 && ch > 0)) || fail "the message did not change"
((cx >= 20 && cy >= 30 && cy + ch <= 30 + 40 && cx + cw <= 300)) || fail "pixels changed outside the message: $changed"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value ラベル テキスト) == 'Only %d days' ]] || fail "the new text is not in the settings file: $(ini_value ラベル テキスト)"

# The end of the session while the dialog and its folder chooser are open closes both
# and ends the program, which saves what the holder has: the edit never confirmed is
# not in it.
start_program
sleep 0.5
open_options
xdotool key alt+m ctrl+a
xdotool type --delay 20 'never confirmed'
# The folder edit by its mnemonic, then the browse button after it.
xdotool key alt+d Tab space
wait_for_title '^ｲﾒｰｼﾞを読み込むﾌｫﾙﾀﾞを指定してください。$' >/dev/null || fail "the folder chooser did not open"
rm "$work/app/pomurika.INI"
kill -TERM "$pid"
wait_for_exit "$pid" 10 || fail "the end of the session did not end the program with the dialog open"
[[ $(ini_value ラベル テキスト) == 'Only %d days' ]] || fail "the settings were not saved as held: $(ini_value ラベル テキスト)"
echo ok
