#!/usr/bin/env bash
# Installs what is missing, builds the Debian package and prints its path (the only line on
# stdout): package.sh [build folder]. The package has a build folder of its own
# (build/package): it installs into /usr with the sample pictures under share/pomurika,
# and is built with Debian's hardening flags.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build/package}")
cd "$root"
"$root/scripts/install-deps.sh" >&2
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
BUILD_TARGET=pomurika "$root/scripts/build.sh" "$dir" Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DPOMURIKA_SAMPLES_DESTINATION=share/pomurika \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cd "$dir"
cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' | grep .
