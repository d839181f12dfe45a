#!/usr/bin/env bash
# Names Shift_JIS cannot write: the program installed under such a folder shows such a
# picture, ends by its exit command, and its settings file (still Shift_JIS) names the
# picture so that the next start shows it again. The executable replaced while it runs
# keeps its settings file; a start without XDG_RUNTIME_DIR finds the running instance.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

# The program moves to a folder so named; $work/app leads there, so the harness's
# readers still find the settings file.
home="$work/josé 写真😀"
mkdir "$home"
mv "$work/app/pomurika" "$home/"
rmdir "$work/app"
ln -s "josé 写真😀" "$work/app"
convert -size 260x180 xc:'#336699' -quality 90 "$home/café.jpg"

# --- first run: the one picture of the program's folder ---
start_program
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "260 x 180" ]] || fail "window is ${w}x${h}, not the picture's 260x180"

# An upgrade replaces the executable while it runs.
cp "$home/pomurika" "$home/pomurika.new"
mv "$home/pomurika.new" "$home/pomurika"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ -f "$home/pomurika.INI" ]] || fail "no settings file beside the executable: $(ls "$home")"
[[ -z $(find "$work" -name '*deleted*') ]] || fail "a settings file named after the removed executable"
iconv -f CP932 -t UTF-8 "$home/pomurika.INI" >/dev/null || fail "the settings file is no Shift_JIS"
folder=$(ini_value 画像 フォルダ)
file=$(ini_value 画像 ファイル名)
[[ "$folder" == "$work/jos"* && "$file" == "$folder/caf"*".jpg" ]] || fail "folder '$folder', file '$file'"
[[ "$folder$file" != *'?'* ]] || fail "a name was mangled: $folder, $file"

# --- second start, the picture named by the file: another picture in the folder must
# not be the one shown ---
mapfile -t lines < <(ini)
write_ini "${lines[@]/#指定=1/指定=0}"
convert -size 120x90 xc:'#996633' -quality 90 "$home/b.jpg"
start_program
read -r x y w h < <(geometry "$win")
[[ "$w x $h" == "260 x 180" ]] || fail "the second start shows a ${w}x${h} picture, not café.jpg"

# A start from a login script, cron or ssh, without XDG_RUNTIME_DIR or with another
# one, finds this instance and ends.
for env in "-u XDG_RUNTIME_DIR" "XDG_RUNTIME_DIR=$work"; do
  # shellcheck disable=SC2086
  env $env "$work/app/pomurika" &
  second=$!
  wait_for_exit "$second" 10 || fail "a start with env $env did not end"
  [[ $(xdotool search --onlyvisible --name '^ポムリカ for Windows$' | wc -l) -eq 1 ]] || fail "two windows ($env)"
done

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the second run"
[[ $(ini_value 画像 ファイル名) == "$file" ]] || fail "the picture's name changed: $(ini_value 画像 ファイル名)"
echo "ok"
