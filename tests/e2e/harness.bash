# The end-to-end harness, sourced by the scripts beside it and by the benchmarks that run
# the real program: a private work folder, Xvfb, and readers of the window and the
# settings file. Each end-to-end script, given the program's path, begins with
#   set -euo pipefail
#   source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

# The repository, for the scripts' own helpers.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"

# A private work folder $work with the program copied to $work/app/pomurika, a private
# runtime folder for Qt, and Xvfb; all removed at the end. The program allows one
# instance per user and executable name, with its guard and socket in a folder chosen
# from the user id alone, so runs of the harness on one machine take turns.
e2e_setup() {
  local exe=$1 uid lock
  uid=$(id -u)
  exec {e2e_lock}>"/tmp/pomurika-e2e-$uid.lock"
  flock "$e2e_lock"
  local home
  home=$(getent passwd "$uid" | cut -d: -f6)
  for lock in "/run/user/$uid/pomurika.lock" "$home/.cache/pomurika/pomurika.lock" "/tmp/pomurika-$uid/pomurika.lock"; do
    if [[ -e $lock ]] && ! flock -n "$lock" true; then
      echo "FAIL: a pomurika started outside the harness holds $lock" >&2
      exit 1
    fi
  done
  work=$(mktemp -d)
  add_cleanup 'rm -rf "$work"'
  export XDG_RUNTIME_DIR="$work/run"
  # Qt's chooser history, and settings a copy that cannot write its own folder would keep.
  export XDG_CONFIG_HOME="$work/config"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir "$work/app"
  cp "$exe" "$work/app/pomurika"
  start_xvfb
}

# Starts $work/app/pomurika with the arguments given; sets $pid. The picture window shows once
# its first picture is decoded.
launch_program() {
  "$work/app/pomurika" "$@" &
  pid=$!
  add_cleanup "kill $pid 2>/dev/null"
}

# launch_program, and once it is mapped, $win to its picture window.
start_program() {
  launch_program "$@"
  win=$(wait_for_window "$pid") || fail "pomurika showed no window"
}

# Prints the id of the program's visible window whose title matches $1, within 5 s. By
# _NET_WM_NAME (what getwindowname reads): in the C locale Qt writes WM_NAME in Latin-1,
# which a search by name does not match.
wait_for_title() {
  local i w
  for i in $(seq 50); do
    for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null || true); do
      if xdotool getwindowname "$w" 2>/dev/null | grep -q -- "$1"; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Opens the options dialog from the picture window's right-click menu; sets $dialog.
open_options() {
  xdotool mousemove --window "$win" 200 150 click 3
  sleep 0.5
  xdotool key o
  dialog=$(wait_for_title '^ｵﾌﾟｼｮﾝ設定$') || fail "the options command showed no dialog"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.3
}

# Drags with the left button from ($2, $3) of window $1 by 40 x 20 pixels in four steps.
drag_window() {
  local step
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove_relative 10 5
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.3
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Prints "x y width height" of window $1.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# The settings file as UTF-8 without CR; the value of key $2 in section $1; writing the
# file from UTF-8 lines.
ini() { iconv -f CP932 -t UTF-8 "$work/app/pomurika.INI" | tr -d '\r'; }
ini_value() { ini | awk -v s="[$1]" -v k="$2" '/^\[/{in_s = ($0 == s)} in_s && index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}'; }
write_ini() { printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP932 >"$work/app/pomurika.INI"; }

# Chooses item key $1 of the picture window's "表示" submenu by keyboard (and, given, key $2 of
# the submenu that item opens), each key once its menu shows.
view_item() {
  local base
  base=$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  xdotool mousemove --window "$win" 3 3 click 3
  wait_until 5 bash -c "(( \$(xdotool search --all --onlyvisible --pid $pid 2>/dev/null | wc -l) > $base ))" ||
    fail "the menu did not open"
  xdotool key v
  wait_until 5 bash -c "(( \$(xdotool search --all --onlyvisible --pid $pid 2>/dev/null | wc -l) > $base + 1 ))" ||
    fail "the 表示 submenu did not open"
  xdotool key "$1"
  if [[ -n ${2:-} ]]; then
    wait_until 5 bash -c "(( \$(xdotool search --all --onlyvisible --pid $pid 2>/dev/null | wc -l) > $base + 2 ))" ||
      fail "item $1 opened no submenu"
    xdotool key $2  # several keys may be given, blank-separated
  fi
  wait_until 5 bash -c "(( \$(xdotool search --all --onlyvisible --pid $pid 2>/dev/null | wc -l) == $base ))" ||
    fail "the menu stayed open after item $1"
}

# A desktop: openbox, ready once it has claimed the screen, and the tint2 task bar.
start_desktop() {
  openbox >/dev/null 2>&1 &
  add_cleanup "kill $! 2>/dev/null"
  wait_until 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
  tint2 >/dev/null 2>&1 &
  add_cleanup "kill $! 2>/dev/null"
}

# Runs the command $2... every tenth of a second until it succeeds, for at most $1 seconds.
wait_until() {
  local limit=$1 i
  shift
  for i in $(seq $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Writes a progressive 8000 x 6000 JPEG of noise to $1: some 80 MB that take seconds to decode.
long_jpeg() {
  head -c 144000000 /dev/urandom | convert -size 8000x6000 -depth 8 rgb:- -interlace JPEG -quality 90 "$1"
}

# The window manager's stacking order, bottom first; is window $1 stacked above window $2.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g'; }
above() {
  local list
  list=$(stacking)
  (($(grep -n -ix "$(printf '0x%x' "$1")" <<<"$list" | cut -d: -f1) > $(grep -n -ix "$(printf '0x%x' "$2")" <<<"$list" | cut -d: -f1)))
}
