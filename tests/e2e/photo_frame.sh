#!/usr/bin/env bash
# The photo-frame items on a desktop with openbox and a tint2 task bar, each turned on from the
# 表示 submenu by keyboard: subfolders (hidden ones left out), a shuffled round (every picture
# once before any repeats), the day a photo was taken in the corner; Ctrl+B back through the
# pictures shown and Ctrl+I forward again; all kept after a restart. Never turned on, they
# leave the settings file as it always was.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

start_desktop

# Pictures told apart by their width: 100 in the folder, 120 and 140 in subfolders, 160 in a
# hidden one. The one at the top carries the day it was taken, 3 May 2023, in its EXIF block.
mkdir -p "$work/pics/sub/deeper" "$work/pics/.hidden"
convert -size 100x80 xc:'#336699' -quality 95 "$work/plain.jpg"
python3 - "$work/plain.jpg" "$work/pics/a.jpg" <<'PY'
import struct, sys
jpeg = open(sys.argv[1], "rb").read()
date = b"2023:05:03 10:20:30\0"
# A little-endian TIFF block: one directory with DateTime (0x0132), its 20 bytes after it.
ifd = struct.pack("<H", 1) + struct.pack("<HHII", 0x0132, 2, len(date), 8 + 2 + 12 + 4) + struct.pack("<I", 0)
tiff = b"II*\0" + struct.pack("<I", 8) + ifd + date
app1 = b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[2:])
PY
convert -size 120x80 xc:'#336699' "$work/pics/sub/b.jpg"
convert -size 140x80 xc:'#336699' "$work/pics/sub/deeper/c.jpg"
convert -size 160x80 xc:'#336699' "$work/pics/.hidden/d.jpg"

width() { geometry "$win" | cut -d' ' -f3; }
# Presses $1 on the picture window and prints the width of the picture it changes to.
press() {
  local before
  before=$(width)
  # Typed into the focused window: a key sent to a window that has no focus may be dropped.
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key "$1"
  wait_until 5 bash -c "[[ \$(xwininfo -id $win | awk '/Width:/{print \$2}') != $before ]]" || fail "$1 changed no picture from $before (line ${BASH_LINENO[0]})"
  width
}
# The pixels of the picture's bottom-right corner that are not its own colour.
marked_corner() {
  local x y w h
  read -r x y w h < <(geometry "$win")
  import -window root -crop "90x30+$((x + w - 90))+$((y + h - 30))" +repage "$work/corner.png"
  convert "$work/corner.png" -fuzz 2% -fill black -opaque '#336699' -format '%[fx:mean > 0 ? 1 : 0]' info:
}

# --- never turned on: no [表示], the file as it always was ---
write_ini '[画像]' "フォルダ=$work/pics" '指定=1' '[ウィンドウ]' '左=100' '上=80'
start_program
sleep 0.5
(($(width) == 100)) || fail "without subfolders a picture of width $(width) showed"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
! ini | grep -q '^\[表示\]' || fail "the view section was written with nothing on: $(ini)"
# The picture before is no setting: used, it leaves the file as it was but for the picture shown.
without_picture() { grep -av '^'"$(printf 'ファイル名=' | iconv -t CP932)" "$1"; }
cp "$work/app/pomurika.INI" "$work/untouched.INI"
start_program
sleep 0.5
xdotool key --window "$win" ctrl+i
sleep 0.5
xdotool key --window "$win" ctrl+b
sleep 0.5
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
cmp <(without_picture "$work/untouched.INI") <(without_picture "$work/app/pomurika.INI") ||
  fail "the picture before changed the settings file: $(ini)"

# --- subfolders, the round, the date: each turned on from the menu ---
start_program
sleep 0.5
view_item u
widths=()
# A draw may show the picture already shown: each is given its time.
for i in $(seq 10); do
  xdotool key --window "$win" ctrl+i
  sleep 0.6
  widths+=("$(width)")
done
[[ " ${widths[*]} " == *" 120 "* && " ${widths[*]} " == *" 140 "* ]] || fail "subfolders: only ${widths[*]} showed"
[[ " ${widths[*]} " != *" 160 "* ]] || fail "the hidden folder's picture showed"
view_item s
round=()
for i in 1 2 3; do round+=("$(press ctrl+i)") || exit 1; done
[[ $(printf '%s\n' "${round[@]}" | sort -u | wc -l) == 3 ]] || fail "a picture repeated within the round: ${round[*]}"
# Back twice, then forward through the same pictures.
[[ $(press ctrl+b) == "${round[1]}" ]] || fail "Ctrl+B did not show the picture before"
[[ $(press ctrl+b) == "${round[0]}" ]] || fail "a second Ctrl+B did not go further back"
[[ $(press ctrl+i) == "${round[1]}" ]] || fail "Ctrl+I after Ctrl+B did not go forward again"
view_item t
until (($(width) == 100)); do press ctrl+i >/dev/null; done
sleep 0.5
[[ $(marked_corner) == 1 ]] || fail "no date in the corner of the photo that has one"
press ctrl+i >/dev/null
sleep 0.5
[[ $(marked_corner) == 0 ]] || fail "a date in the corner of a picture without one"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
for key in 一巡 サブフォルダ 撮影日; do
  [[ $(ini_value 表示 "$key") == 1 ]] || fail "$key was not kept: $(ini)"
done

# --- after a restart: still on ---
write_ini '[画像]' "ファイル名=$work/pics/a.jpg" "フォルダ=$work/pics" '指定=0' '[ウィンドウ]' '左=100' '上=80' \
  '[表示]' '一巡=1' 'サブフォルダ=1' '撮影日=1'
start_program
sleep 1
[[ $(marked_corner) == 1 ]] || fail "after a restart the date does not show"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
echo ok
