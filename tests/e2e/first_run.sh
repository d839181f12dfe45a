#!/usr/bin/env bash
# The real program in a fresh folder: a first run ended through the right-click menu
# writes the settings file with every default; a second start touches nothing; SIGTERM
# saves once and ends, ends a program still starting with status 0, and tells a failed save
# on stderr with status 1.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

# --- first run, ended by the exit command ---
start_program
answer_box "$pid" "警告" 20 || true   # the folder holds no picture yet
read -r x y w h < <(geometry "$win")
[[ "$w" == 121 && "$h" == 122 ]] || fail "window is ${w}x${h}, not 121x122"

# --- a second start while the first runs: ends at once, no window, no file ---
"$work/app/pomurika" &
second=$!
wait_for_exit "$second" 5 || fail "the second start did not end"
[[ ! -e "$work/app/pomurika.INI" ]] || fail "the second start wrote the settings file"
[[ $(xdotool search --onlyvisible --name '^ポムリカ for Windows$' | wc -l) -eq 1 ]] || fail "two windows"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"

expected=$(cat <<EOT
[指定日]
指定日=$(today_date_value)
監視=0
[フォント]
フォント名=ＭＳ Ｐゴシック
サイズ=9
カラー=-2147483640
コード=128
[画像]
フォルダ=$work/app
ファイル名=
指定=1
[タイマー]
使用=0
間隔=30
[ラベル]
位置=1
テキスト=残り%d日
当日=当日
超過=%d日経過
左=0
上=0
[ウィンドウ]
左=0
上=0
EOT
)
printf '%s\n' "$expected" | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$work/expected.INI"
cmp "$work/expected.INI" "$work/app/pomurika.INI" || {
  diff <(iconv -f CP932 -t UTF-8 "$work/app/pomurika.INI") <(printf '%s\n' "$expected") || true
  fail "the settings file differs from the example"
}

# --- the end of the session (SIGTERM) saves once and ends ---
printf '[ExtraSection]\r\nkeep=me\r\n' >>"$work/app/pomurika.INI"
start_program
answer_box "$pid" "警告" 20 || true
printf '[ExtraSection]\r\nkeep=me\r\n' >"$work/app/pomurika.INI"  # only a save brings the keys back
kill -TERM "$pid"
wait_for_exit "$pid" 10 || fail "SIGTERM did not end the program"
grep -q 'keep=me' "$work/app/pomurika.INI" || fail "an unknown key was lost"
iconv -f CP932 -t UTF-8 "$work/app/pomurika.INI" | grep -q "^指定日=$(today_date_value)" || fail "SIGTERM did not save"

# --- SIGTERM as soon as the program catches it, still starting: it ends at once with status
# 0, before it read or wrote any settings ---
catches_term() {
  local key value
  while read -r key value; do
    [[ $key == SigCgt: ]] && (((0x$value >> 14) & 1)) && return 0
  done <"/proc/$1/status"
  return 1
} 2>/dev/null
rm -f "$work/app/pomurika.INI"
for attempt in 1 2 3; do
  "$work/app/pomurika" &
  early=$!
  add_cleanup "kill $early 2>/dev/null"
  # Once the program runs (the shell's own child may catch SIGTERM too) and bit 15 of its
  # caught signals is set, watched with the shell's own means, without a pause.
  for ((i = 0; i < 1000000; i++)); do
    [[ /proc/$early/exe -ef "$work/app/pomurika" ]] && catches_term "$early" && break
  done
  kill -TERM "$early"
  status=0
  wait "$early" || status=$?
  [[ $status == 0 ]] || fail "SIGTERM at the start ended the program with status $status (attempt $attempt)"
  [[ ! -e "$work/app/pomurika.INI" ]] || fail "a program ended while starting wrote its settings (attempt $attempt)"
done

# --- a settings file that cannot be written: the exit command reports it, runs on; at the
# end of the session, where no box can show, stderr tells the file and why, status 1 ---
rm -f "$work/app/pomurika.INI"
mkdir "$work/app/pomurika.INI"  # not even root can replace a folder by a file
start_program 2>"$work/stderr"
answer_box "$pid" "警告" 20 || true
exit_through_menu "$win"
answer_box "$pid" 'ポムリカ for Windows' 30 "$win" || fail "no failure report for the failed save"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after a failed save"
kill -TERM "$pid"
wait_for_exit "$pid" 10 || fail "SIGTERM did not end the program"
status=0
wait "$pid" || status=$?
[[ $status == 1 ]] || fail "a failed save at the end of the session ended with status $status"
grep -qx "pomurika: $work/app/pomurika.INI に書き込めません: Is a directory (EISDIR)" "$work/stderr" ||
  fail "stderr does not tell the failed save: $(cat "$work/stderr")"
echo "ok"
