#!/usr/bin/env bash
# Installs every Debian package that building, testing, packaging and the
# demo need; with --program only what building the program itself needs
# (cmake -DBUILD_TESTING=OFF); with --windows what cross-building for Windows
# needs (scripts/build-windows.sh). Safe to run again: it asks apt only for
# what is missing.
set -euo pipefail

PROGRAM=(
  build-essential cmake pkg-config
  libfltk1.3-dev libusb-1.0-0-dev
  zlib1g-dev nettle-dev libxml2-dev
)
TESTS=(
  git
  umockdev libumockdev-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-dejavu-core
)
PACKAGING=(
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info file man-db
)
# mingw-w64 with posix threads, the tools that build the libraries from
# Debian's sources, wine to run the result, NSIS for the installer.
WINDOWS=(
  cmake pkg-config curl ca-certificates
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools
  dpkg-dev m4 autoconf automake libtool make
  imagemagick zip wine wine64 nsis
)

case ${1:-} in
  --program) PACKAGES=("${PROGRAM[@]}") ;;
  --windows) PACKAGES=("${WINDOWS[@]}") ;;
  *) PACKAGES=("${PROGRAM[@]}" "${TESTS[@]}" "${PACKAGING[@]}") ;;
esac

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
