#!/usr/bin/env bash
# Every picture format behind the view setting "すべての画像形式": while it is off, a PNG or
# a HEIC handed over ("Open with", taken as a drop) is not taken and the picture stays; once
# it is on, both show at their own size, a PNG named ".jpg" shows too, and the setting is saved
# in the view section.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
convert -size 160x120 xc:'#996633' "$work/pics/b.png"
convert -size 140x100 xc:'#669933' "$work/pics/c.png"
heif-enc -q 80 -o "$work/pics/d.heic" "$work/pics/c.png" >/dev/null
cp "$work/pics/b.png" "$work/pics/png-named.jpg"

size_is() {
  local w h
  read -r _ _ w h < <(geometry "$win")
  [[ "$w x $h" == "$1" ]]
}
# Hands file $1 to the running copy; the window then has size $2.
hand_over() {
  (cd "$work" && timeout 10 "$work/app/pomurika" "$1") || fail "the second start failed for $1"
  wait_until 10 size_is "$2" || fail "after $1 the window is $(geometry "$win"), not $2"
}

# --- off: PNG and HEIC are files of a format not supported, as for a drop ---
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80'
start_program
wait_until 10 size_is "300 x 200" || fail "a.bmp does not show"
for f in b.png d.heic; do
  (cd "$work" && timeout 10 "$work/app/pomurika" "$work/pics/$f") || fail "the second start failed for $f"
  answer_box "$pid" '警告' 50 "$win" || fail "no warning for $f with the setting off"
  sleep 0.3
  size_is "300 x 200" || fail "$f was taken with the setting off"
done
exit_through_menu "$win"
wait "$pid" || true
[[ -z $(ini_value '表示' '形式') ]] || fail "the view section was written with nothing on"

# --- on: each shows at its size, the format told by the content ---
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80' '[表示]' '形式=1'
start_program
wait_until 10 size_is "300 x 200" || fail "a.bmp does not show with the setting on"
hand_over "$work/pics/b.png" "160 x 120"
hand_over "$work/pics/d.heic" "140 x 100"
hand_over "$work/pics/png-named.jpg" "160 x 120"
exit_through_menu "$win"
wait "$pid" || true
[[ $(ini_value '表示' '形式') == 1 ]] || fail "形式 was not saved as 1"
[[ $(ini_value '画像' 'ファイル名') == "$work/pics/png-named.jpg" ]] || fail "the last picture was not saved"
echo "ok"
