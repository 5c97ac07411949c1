#!/usr/bin/env bash
# Installs every Debian package that building, testing, packaging and the
# demo need; with --program only what building the program itself needs
# (cmake -DBUILD_TESTING=OFF); with --windows what cross-building for Windows
# needs (scripts/build-windows.sh); with --deb-src it adds Debian's source
# packages to apt's sources, which scripts/windows-deps.sh builds from. Safe
# to run again: it asks apt only for what is missing. Another apt or dpkg at
# work (an update in the background) is waited for, up to VT_APT_LOCK_WAIT
# seconds (600).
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

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

LOCK_WAIT=${VT_APT_LOCK_WAIT:-600}
# What apt and dpkg lock while they work.
LOCKS="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock"

# The program that holds one of the locks, as "NAME (process N)"; nothing
# when none is held.
lock_holder() {
  $SUDO lslocks --raw --noheadings --output PID,COMMAND,PATH 2>/dev/null |
    awk -v locks=" $LOCKS " 'index(locks, " " $3 " ") { print $2 " (process " $1 ")"; exit }'
}

# Waits, bounded and saying so, until no other apt or dpkg holds a lock:
# `apt-get update` would fail at once on the package lists' lock, which
# apt's own wait (DPkg::Lock::Timeout, for dpkg's lock) does not cover.
wait_for_apt() {
  local holder waited=0
  holder=$(lock_holder)
  [ -n "$holder" ] || return 0
  echo "install-deps: $holder is using apt; waiting up to $LOCK_WAIT s for it to finish"
  while [ -n "$holder" ] && [ "$waited" -lt "$LOCK_WAIT" ]; do
    sleep 2
    waited=$((waited + 2))
    holder=$(lock_holder)
  done
  [ -z "$holder" ] || { echo "install-deps: $holder still uses apt after $LOCK_WAIT s; giving up" >&2; exit 1; }
}

# apt-get once no other apt is at work; one that starts meanwhile is waited
# for by apt itself.
apt_get() {
  wait_for_apt
  $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" "$@"
}

# Debian's source packages, for the libraries built for Windows: a list of
# their own beside the system's, made from its deb lines.
add_deb_src() {
  apt-cache showsrc libusb-1.0 2>/dev/null | grep -q '^Package:' && return
  local list=/etc/apt/sources.list.d/vanterra-deb-src.sources
  echo "install-deps: adding Debian's source packages (deb-src) to apt's sources as $list" \
    "(delete that file to take them out again)"
  {
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
      sed 's/^Types: deb$/Types: deb-src/'
  } | $SUDO tee "$list.new" >/dev/null
  [ -s "$list.new" ] ||
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
    $SUDO tee "$list.new" >/dev/null
  $SUDO mv "$list.new" "$list"
  apt_get update -qq
}

case ${1:-} in
  --program) PACKAGES=("${PROGRAM[@]}") ;;
  --windows) PACKAGES=("${WINDOWS[@]}") ;;
  --deb-src) add_deb_src; exit 0 ;;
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

echo "install-deps: installing ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
