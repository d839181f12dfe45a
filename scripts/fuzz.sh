#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 10)
# from its small corpus in fuzz/corpus/<target>; new inputs stay in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
dir="$root/build/fuzz"
"$root/scripts/build.sh" "$dir" RelWithDebInfo -DPOMURIKA_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
shopt -s nullglob
for exe in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$exe")
  work="$dir/corpus/$name"
  mkdir -p "$work" "$root/fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
    "$work" "$root/fuzz/corpus/$name" >"$dir/$name.log" 2>&1 || {
    tail -n 40 "$dir/$name.log"
    exit 1
  }
done
