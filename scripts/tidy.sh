#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of src/; a finding
# fails. tidy.sh [clang build folder, default build/clang: its compile commands are used]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/clang}
if [[ ! -f "$build/compile_commands.json" ]]; then
  "$root/scripts/build.sh" "$build" Debug -DCMAKE_CXX_COMPILER=clang++
fi
echo "clang-tidy over src/"
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "^$root/src/" >"$build/clang-tidy.log" 2>&1 || {
  grep -E -A3 'error:|warning:' "$build/clang-tidy.log" | head -n 100
  exit 1
}
