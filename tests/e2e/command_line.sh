#!/usr/bin/env bash
# "--help" (or "-h") and "--version" answer on the terminal and end before any window, guard or
# settings file: without a display, and while an instance runs. Any other first argument
# starts the program as before (here: finds the running instance, which takes it as a
# dropped file and warns that it is no picture, and ends).
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

app="$work/app/pomurika"

# expect <display> <argument> <exit status> <stdout pattern>
expect() {
  local display=$1 arg=$2 status=$3 pattern=$4 out rc=0
  out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$app" "$arg" 2>"$work/err") || rc=$?
  [[ $rc == "$status" ]] || fail "'$arg' ended with $rc, not $status: $(cat "$work/err")"
  [[ "$out" =~ $pattern ]] || fail "'$arg' printed '$out'"
}

expect "" --version 0 '^pomurika 1\.4\.17$'
expect "" --help 0 '^Usage: pomurika \[PICTURE\].*--version'
[[ ! -e "$work/app/pomurika.INI" ]] || fail "an information option wrote the settings file"

start_program
answer_box "$pid" "警告" 20 || true  # the folder holds no picture
expect "$DISPLAY" --version 0 '^pomurika 1\.4\.17$'
expect "$DISPLAY" --help 0 '^Usage:'
expect "$DISPLAY" -h 0 '^Usage:'
for arg in --Version --help=all -H --versions; do
  expect "$DISPLAY" "$arg" 0 '^$'
done
answer_box "$pid" "警告" 30 || fail "the running instance did not warn about the handed-over names"
while answer_box "$pid" "警告" 10; do :; done
[[ $(xdotool search --onlyvisible --name '^ポムリカ for Windows$' | wc -l) -eq 1 ]] || fail "two windows"

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
