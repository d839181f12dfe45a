#!/usr/bin/env bash
# "Open with" while the program runs: a second start naming a file hands it to the running
# copy, which takes it as a drop (the picture shows, or the box a drop of it shows) and
# keeps running; the second start always ends at once with status 0. Behind the options
# dialog the file is not taken. The exit command saves the last picture handed over.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"
source "$root/scripts/bytes.sh"

mkdir "$work/pics" "$work/elsewhere"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
convert -size 120x90 xc:'#996633' "BMP3:$work/pics/b.bmp"
write_ini '[画像]' "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80'

# The running copy's own folder holds none of the pictures: a relative name resolved
# there would name nothing.
cd "$work/elsewhere"
start_program
size_is() {
  local w h
  read -r _ _ w h < <(geometry "$win")
  [[ "$w x $h" == "$1" ]]
}
wait_for_size() {
  local i
  for i in $(seq 100); do
    size_is "$1" && return 0
    sleep 0.1
  done
  return 1
}
wait_for_size "300 x 200" || fail "the first start does not show a.bmp"

# A second start in folder $1 with the arguments after it; fails unless it ends at once
# with status 0.
second_start() {
  local folder=$1 status=0
  shift
  (cd "$folder" && timeout 10 "$work/app/pomurika" "$@") || status=$?
  [[ $status == 0 ]] || fail "the second start ended with status $status"
  kill -0 "$pid" 2>/dev/null || fail "the running copy ended"
}

# A box titled $1 shows for $3 (the failure report has the picture window's title); once
# answered, the picture window has the size $2 still.
expect_box() {
  answer_box "$pid" "$1" 50 "$win" || fail "no box '$1' for $3"
  sleep 0.3
  size_is "$2" || fail "the window changed its size after $3"
}

# --- a missing picture: the failure report, as for a drop; the program runs on ---
second_start "$work/elsewhere" "$work/pics/missing.jpg"
expect_box 'ポムリカ for Windows' "300 x 200" "a missing picture"

# --- no picture at all: a folder, a name of 10,000 bytes ---
second_start "$work/elsewhere" "$work/pics"
expect_box '警告' "300 x 200" "a folder"
long="$work/pics/"
long="$long$(printf 'y%.0s' $(seq $((10000 - ${#long} - 4)))).jpg"
[[ ${#long} == 10000 ]] || fail "the long name is ${#long} bytes"
second_start "$work/elsewhere" "$long"
expect_box '警告' "300 x 200" "a name of 10,000 bytes"

# --- names of bytes that are no UTF-8: each half of 0x80-0xFF in a name of its own fits
# the 255 bytes a dropped name keeps and shows; all of them together make a longer name
# than that, whose cut loses the extension, exactly as a drop of it would ---
hex_run() { for ((b = $1; b <= $2; b++)); do printf '%02X' "$b"; done; }
low="$(hex "$(hex_run 0x80 0xBF)").bmp"
high="$(hex "$(hex_run 0xC0 0xFF)").bmp"
every="$(hex "$(hex_run 0x80 0xFF)").bmp"
convert -size 160x100 xc:'#669933' "BMP3:$work/pics/low.bmp"
convert -size 180x110 xc:'#339966' "BMP3:$work/pics/high.bmp"
mv "$work/pics/low.bmp" "$work/pics/$low"
mv "$work/pics/high.bmp" "$work/pics/$high"
cp "$work/pics/$low" "$work/pics/$every"
second_start "$work/pics" "$low"
wait_for_size "160 x 100" || fail "the picture named by bytes 0x80-0xBF does not show"
second_start "$work/elsewhere" "$work/pics/$high"
wait_for_size "180 x 110" || fail "the picture named by bytes 0xC0-0xFF does not show"
second_start "$work/elsewhere" "$work/pics/$every"
expect_box '警告' "180 x 110" "a name of every byte 0x80-0xFF"

# --- behind the options dialog the file is not taken, not even once the dialog closes ---
xdotool mousemove --window "$win" 20 20 click 3
sleep 0.5
xdotool key o
dialog=
for i in $(seq 50); do
  dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' 2>/dev/null | head -n1 || true)
  [[ -n "$dialog" ]] && break
  sleep 0.1
done
[[ -n "$dialog" ]] || fail "the options command showed no dialog"
second_start "$work/pics" b.bmp
sleep 1
xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' >/dev/null 2>&1 || fail "the dialog went away"
size_is "180 x 110" || fail "a file was taken behind the options dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
for i in $(seq 50); do
  xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 1
size_is "180 x 110" || fail "the file handed over behind the dialog was taken after it closed"

# --- a relative name from another folder: the running copy shows that picture ---
second_start "$work/pics" b.bmp
wait_for_size "120 x 90" || fail "b.bmp handed over does not show"

# --- a second start without a file only brings the window forward ---
second_start "$work/pics"
second_start "$work/pics" ""
sleep 0.5
size_is "120 x 90" || fail "a second start without a file changed the picture"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ $(ini_value 画像 ファイル名) == "$work/pics/b.bmp" ]] || fail "the settings name $(ini_value 画像 ファイル名)"
[[ $(ini_value 画像 指定) == 0 ]] || fail "random choice is on: 指定=$(ini_value 画像 指定)"
echo ok
