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

# Starts $work/app/pomurika with the arguments given; sets $pid and, once it is mapped,
# $win to its picture window.
start_program() {
  "$work/app/pomurika" "$@" &
  pid=$!
  add_cleanup "kill $pid 2>/dev/null"
  win=$(wait_for_window "$pid") || fail "pomurika showed no window"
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

# The window manager's stacking order, bottom first; is window $1 stacked above window $2.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g'; }
above() {
  local list
  list=$(stacking)
  (($(grep -n -ix "$(printf '0x%x' "$1")" <<<"$list" | cut -d: -f1) > $(grep -n -ix "$(printf '0x%x' "$2")" <<<"$list" | cut -d: -f1)))
}
