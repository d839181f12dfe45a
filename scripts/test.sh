#!/usr/bin/env bash
# Installs what is missing; builds with gcc (debug and release) and with clang (warnings are
# errors in all), runs clang-tidy over src/, the fuzz targets briefly, builds and checks the
# Debian package, and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/debug" Debug
# Every target once as the benchmarks build it (bench/timing.sh's build_release: gcc, Release,
# -O3, the same folder and options): the optimiser warns of what a debug build never reaches.
"$root/scripts/build.sh" "$root/build/release" Release
# A second compiler shows faults the first lets pass; its compile commands feed clang-tidy.
"$root/scripts/build.sh" "$root/build/clang" Debug -DCMAKE_CXX_COMPILER=clang++
"$root/scripts/tidy.sh" "$root/build/clang"
"$root/scripts/fuzz.sh" 10
# The Debian package (a release build of its own), checked and run as it installs.
deb=$("$root/scripts/package.sh")
"$root/tests/package/deb.sh" "$deb"
cd "$root/build/debug"
ctest --output-on-failure -j "$(nproc)"
