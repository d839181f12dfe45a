# Helpers for driving pomurika under Xvfb; sourced by run.sh, the benchmarks and the
# end-to-end harness (tests/e2e/harness.bash).

# One exit trap for everybody: add_cleanup queues a command, run last-in first-out.
cleanups=()
run_cleanups() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
}
add_cleanup() {
  cleanups+=("$1")
  trap run_cleanups EXIT
}

start_xvfb() {
  # Xvfb picks a free display itself and writes its number to the pipe. Without -noreset
  # the server resets when its last client leaves, and a client connecting then fails.
  local fifo n
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 10 n <"$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$n"
  add_cleanup 'kill $XVFB_PID 2>/dev/null'
  local i
  for i in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "Xvfb on $DISPLAY does not answer" >&2
  return 1
}

# Prints the id of the mapped window of process $1 titled with the application title.
wait_for_window() {
  local pid=$1 i w
  for i in $(seq 150); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name 'ポムリカ for Windows' 2>/dev/null | head -n1 || true)
    if [[ -n "$w" ]]; then
      echo "$w"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Right-clicks the picture window and chooses the exit command by its access key.
exit_through_menu() {
  local win=$1 pid before i
  pid=$(xdotool getwindowpid "$win")
  before=$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  xdotool mousemove --window "$win" 5 5 click 3
  # The menu is open once the program shows one window more; a busy machine takes a while.
  for i in $(seq 50); do
    (($(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l) > before)) && break
    sleep 0.1
  done
  xdotool key x
}

# Answers the program's message box titled $2 (process $1, not window $4) with Return;
# false when none shows within $3 tenths of a second.
answer_box() {
  local pid=$1 title=$2 tries=${3:-30} skip=${4:-} i w
  for i in $(seq "$tries"); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | grep -v "^${skip:-none}\$" | head -n1 || true)
    if [[ -n "$w" ]]; then
      xdotool windowfocus --sync "$w" 2>/dev/null || true
      xdotool key Return
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end.
wait_for_exit() {
  local pid=$1 limit=${2:-10} i
  for i in $(seq $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Today's date value: days since 30 December 1899 in the local time zone.
today_date_value() {
  echo $(( ($(date -u -d "$(date +%F)" +%s) / 86400) + 25569 ))
}
