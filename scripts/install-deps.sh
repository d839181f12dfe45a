#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev libxcb1-dev libfontconfig-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libspng-dev libgif-dev libwebp-dev libtiff-dev libheif-dev libseccomp-dev
  webp giflib-tools libtiff-tools libheif-examples netpbm
  libgtest-dev googletest
  xvfb xdotool x11-utils x11-xserver-utils imagemagick
  openbox tint2 wmctrl feh
  fonts-ipafont-gothic fonts-noto-cjk qt6-translations-l10n
  clang clang-tidy libclang-rt-14-dev
  util-linux python3
  dpkg-dev file lintian appstream man-db groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
