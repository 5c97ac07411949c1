#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libfltk1.3-dev libusb-1.0-0-dev
  zlib1g-dev nettle-dev libxml2-dev
  umockdev libumockdev-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
