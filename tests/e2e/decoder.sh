#!/usr/bin/env bash
# Every picture decodes in a confined process of its own. While a large picture decodes, that
# process runs under its system-call filter without new privileges, and the window answers at
# once: its menu opens, and the exit command ends the program within a second. A decoder killed
# in the middle of its work is a failed decoding: its report shows, the program goes on and
# saves at its exit.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

long_jpeg "$work/app/long.jpg"
convert -size 300x200 xc:'#336699' "BMP3:$work/app/small.bmp"
decoding() { xdotool search --all --onlyvisible --pid "$pid" --name '読み込み中' >/dev/null; }
# The decoder process of the program: a child of its launcher, named for it.
decoder() { pgrep -P "$(pgrep -P "$pid" -x pomurika-launch)" -x pomurika-decode; }
# The program shows a small picture, then is handed the large one by a second start.
decode_long() {
  write_ini '[画像]' "ファイル名=$work/app/small.bmp" '指定=0' '[ウィンドウ]' '左=30' '上=40'
  start_program "$@"
  timeout 10 "$work/app/pomurika" "$work/app/long.jpg" || fail "the second start failed"
  wait_until 20 decoding || fail "no progress window"
}

# --- the decoder's confinement, and the window's answers, while it decodes ---
decode_long
worker=$(decoder) || fail "no decoder process while the progress window shows"
status=$(cat "/proc/$worker/status")
grep -q $'^Seccomp:\t2' <<<"$status" || fail "the decoder runs without its filter: $status"
grep -q $'^NoNewPrivs:\t1' <<<"$status" || fail "the decoder may gain privileges: $status"
[[ $(ls "/proc/$worker/fd" | sort -n | tr '\n' ' ') == "3 4 " ]] || fail "the decoder holds other descriptors: $(ls -l "/proc/$worker/fd")"

# The menu opens while the picture decodes: the program shows one window more.
windows() { xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(windows)
xdotool mousemove --window "$win" 10 10 click 3
wait_until 2 bash -c "(( \$(xdotool search --all --onlyvisible --pid $pid 2>/dev/null | wc -l) > $before ))" ||
  fail "the menu did not open during the decoding"
decoder >/dev/null || fail "the decoding was over before the menu was looked for: the picture is too small"
xdotool key Escape
sleep 0.2
# The exit command ends the program at once, the decoder with it.
started=$(date +%s%N)
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
elapsed=$((($(date +%s%N) - started) / 1000000))
((elapsed < 1500)) || fail "the exit took $elapsed ms during a decoding"
# Ended (a zombie until whoever inherits it reaps it).
gone() { [[ ! -e /proc/$1 ]] || grep -q $'^State:\tZ' "/proc/$1/status" 2>/dev/null; }
wait_until 2 gone "$worker" || fail "the decoder outlived the program"
[[ $(ini_value タイマー 間隔) == 30 ]] || fail "nothing saved at the exit: $(ini)"

# --- a decoder killed during its work, by a fault or by SIGKILL ---
for signal in SEGV KILL; do
  rm -f "$work/app/pomurika.INI"
  decode_long 2>"$work/stderr"
  kill -s "$signal" "$(decoder)"
  answer_box "$pid" 'ポムリカ for Windows' 50 "$win" || fail "$signal: no failure report"
  ! decoding || fail "$signal: the progress window stayed"
  kill -0 "$pid" || fail "$signal: the program ended with its decoder"
  exit_through_menu "$win"
  wait_for_exit "$pid" 10 || fail "$signal: the exit command did not end the program"
  [[ $(ini_value タイマー 間隔) == 30 ]] || fail "$signal: nothing saved at the exit: $(ini)"
done
echo "ok"
