#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then runs the
# fuzz targets briefly when clang is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/debug" Debug
if command -v clang++ >/dev/null; then
  "$root/scripts/fuzz.sh" 10
fi
cd "$root/build/debug"
ctest --output-on-failure -j "$(nproc)"
