#!/usr/bin/env bash
# The real program killed (SIGKILL) at random moments of its save, many times, as a
# session manager that loses patience would: the save is started by SIGTERM or by the
# exit command, the settings file is padded to a few megabytes so that the save takes a
# while. Each time the settings file must be the old one or the new one, whole; a save
# that runs to its end leaves no temporary file behind, not even those of killed saves.
# shellcheck disable=SC2034  # running is read by the exit trap
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"
kills=${KILLS:-100}

app=$work/app
convert -size 40x30 xc:'#336699' "BMP3:$app/p.bmp"

# The old file: values that a save writes otherwise (監視=2 becomes 1, 0x1E becomes 30, the
# fraction of the date goes), then 4 MB of keys of another section that the save keeps.
write_ini '[指定日]' '指定日=36281.75' '監視=2' '[画像]' "ファイル名=$app/p.bmp" '指定=0' \
  '[タイマー]' '間隔=0x1E'
awk 'BEGIN { printf "[余白]\r\n"; for (i = 0; i < 50000; i++) printf "pad%06d=%s\r\n", i, sprintf("%70s", "x") }' |
  iconv -f UTF-8 -t CP932 >>"$app/pomurika.INI"
cp "$app/pomurika.INI" "$work/old.INI"

# Timing in Python: on a loaded machine every fork of the shell costs tens of ms.
# stop_then_kill PID MS [menu]: SIGTERM (or, with menu, the exit command's key in the open
# menu), MS milliseconds, SIGKILL; returns once the process has ended.
stop_then_kill() {
  python3 - "$@" <<'PY'
import os, select, signal, subprocess, sys, time
pid, delay = int(sys.argv[1]), int(sys.argv[2]) / 1000
process = os.pidfd_open(pid)  # signals reach this process even if it ends and its id is reused
if len(sys.argv) > 3:
    subprocess.run(["xdotool", "key", "x"], check=True)
else:
    signal.pidfd_send_signal(process, signal.SIGTERM)
time.sleep(delay)
try:
    signal.pidfd_send_signal(process, signal.SIGKILL)
except ProcessLookupError:
    pass  # the save and the end came first
if not select.select([process], [], [], 20)[0]:
    sys.exit("the program did not end")
PY
}
# save_time PID FILE: SIGTERM, then the milliseconds until FILE is replaced.
save_time() {
  python3 - "$@" <<'PY'
import os, signal, sys, time
pid, path = int(sys.argv[1]), sys.argv[2]
inode = os.stat(path).st_ino
start = time.monotonic()
signal.pidfd_send_signal(os.pidfd_open(pid), signal.SIGTERM)
while os.stat(path).st_ino == inode:
    if time.monotonic() - start > 20:
        sys.exit("the file was not replaced")
    time.sleep(0.001)
print(round((time.monotonic() - start) * 1000))
PY
}

running=0
# shellcheck disable=SC2016  # expanded when the trap runs: the program of the moment
add_cleanup '[[ $running == 1 ]] && kill -KILL $pid 2>/dev/null'
# The program runs disowned, so that the shell does not report each kill.
launch() {
  "$app/pomurika" &
  pid=$!
  disown "$pid"
  running=1
  win=$(wait_for_window "$pid") || fail "pomurika showed no window"
}
temporaries() { find "$app" -maxdepth 1 -name '.pomurika.INI.save-*' | wc -l; }

# --- one save to its end gives the new file, and its duration ---
launch
save_ms=$(save_time "$pid" "$app/pomurika.INI") || fail "SIGTERM did not save"
wait_for_exit "$pid" 20 || fail "SIGTERM did not end the program"
running=0
cp "$app/pomurika.INI" "$work/new.INI"
cmp -s "$work/old.INI" "$work/new.INI" && fail "the save changed nothing"
[[ $(ini_value ラベル 超過) == '%d日経過' && $(ini_value 余白 pad049999) == *x ]] ||
  fail "the save lost keys"
[[ $(ini_value 指定日 監視) == 1 ]] || fail "the save did not write 監視=1"

# --- kills at random moments of the save ---
old=0 new=0 left=0
started=$(date +%s)
for ((i = 1; i <= kills; i++)); do
  cp "$work/old.INI" "$app/pomurika.INI"
  launch
  delay=$((RANDOM % (save_ms + save_ms / 4 + 1)))
  if ((i % 4 == 0)); then
    xdotool mousemove --window "$win" 5 5 click 3
    sleep 0.3
    stop_then_kill "$pid" "$delay" menu || fail "the program did not end"
  else
    stop_then_kill "$pid" "$delay" || fail "the program did not end"
  fi
  running=0
  if cmp -s "$app/pomurika.INI" "$work/old.INI"; then
    old=$((old + 1))
  elif cmp -s "$app/pomurika.INI" "$work/new.INI"; then
    new=$((new + 1))
  else
    cp "$app/pomurika.INI" "$work/torn.INI"
    fail "kill $i after ${delay} ms left a settings file that is neither the old nor the new one"
  fi
  left=$((left + $(temporaries)))
done
echo "$kills kills within the ${save_ms} ms of a save, in $(($(date +%s) - started)) s: old file $old, new file $new; temporary files left: $left"

# --- the next save removes every leftover ---
launch
kill -TERM "$pid"
wait_for_exit "$pid" 20 || fail "SIGTERM did not end the program"
running=0
cmp -s "$app/pomurika.INI" "$work/new.INI" || fail "the last save did not give the new file"
[[ $(temporaries) == 0 ]] || fail "temporary files left after a whole save: $(ls -A "$app")"
echo "ok"
