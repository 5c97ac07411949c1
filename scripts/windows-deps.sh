#!/usr/bin/env bash
# Builds the libraries the Windows program links statically (FLTK, libusb,
# nettle, libxml2; zlib comes from Debian's mingw package) and GoogleTest for
# its tests, with Debian's mingw-w64, into a folder named by their versions
# (an FLTK folder given: by a hash of what it holds).
# A folder already complete is reused; prints its path.
#
#   scripts/windows-deps.sh [--fltk ARCHIVE_OR_FOLDER]
#
# FLTK: the given archive or folder, else a copy of its release archive found
# in a download cache (VT_DOWNLOAD_CACHE, then the shared/vendor folders of
# this workplace), else downloaded from upstream; an archive must match its SHA-256.
# The others are Debian's source packages (scripts/install-deps.sh --deb-src
# adds them to apt's sources, saying so, where they are not yet).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

FLTK_VERSION=1.3.8
FLTK_ARCHIVE=fltk-$FLTK_VERSION-source.tar.gz
FLTK_SHA256=135b5e713676126fc569aebd4e073c02146e00ef1eafc01aac2ab599641c877b
FLTK_URL=https://www.fltk.org/pub/fltk/$FLTK_VERSION/$FLTK_ARCHIVE
SOURCES=(libusb-1.0 nettle libxml2 googletest)
HOST=x86_64-w64-mingw32

fltk_given=""
while [ $# -gt 0 ]; do
  case $1 in
    --fltk) fltk_given=$2; shift 2 ;;
    *) echo "usage: $0 [--fltk ARCHIVE_OR_FOLDER]" >&2; exit 2 ;;
  esac
done

log() { echo "windows-deps: $*" >&2; }

source_version() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | head -n 1; }

# FLTK by its release, or a folder given by what it holds: another folder, or
# the same one changed, is another build.
fltk_key() {
  if [ -d "$fltk_given" ]; then
    local hash
    hash=$(tar -C "$fltk_given" -c --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner . |
      sha256sum)
    echo "fltk-folder-${hash:0:16}"
  else
    echo "fltk-$FLTK_VERSION"
  fi
}

# The folder's name changes whenever a version does, so an older build is
# never taken for a newer one.
deps_key() {
  local key p
  key=$(fltk_key)
  for p in "${SOURCES[@]}"; do key+="_$p-$(source_version "$p" | tr ':~+' '--.')"; done
  key+="_zlib-$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev | tr ':~+' '--.')"
  key+="_gcc-$($HOST-gcc-posix -dumpversion)"
  echo "$key"
}

fltk_archive() {
  local dir candidate
  for dir in ${VT_DOWNLOAD_CACHE:-} "$root/../shared/vendor" /work/shared/vendor "$cache/downloads"; do
    candidate=$dir/$FLTK_ARCHIVE
    [ -f "$candidate" ] && echo "$candidate" && return
  done
  mkdir -p "$cache/downloads"
  log "downloading $FLTK_URL"
  curl -fsSL -o "$cache/downloads/$FLTK_ARCHIVE" "$FLTK_URL"
  echo "$cache/downloads/$FLTK_ARCHIVE"
}

# Unpacks FLTK into $work/fltk: a folder is taken as it is, an archive only
# with the release's hash.
unpack_fltk() {
  local archive=$fltk_given
  if [ -d "$archive" ]; then
    cp -a "$archive" "$work/fltk"
    return
  fi
  [ -n "$archive" ] || archive=$(fltk_archive)
  echo "$FLTK_SHA256  $archive" | sha256sum --quiet -c - ||
    { log "$archive is not FLTK $FLTK_VERSION's release (SHA-256 differs)"; exit 1; }
  mkdir -p "$work/fltk"
  tar xzf "$archive" -C "$work/fltk" --strip-components=1
}

# Debian's source with its patches applied, in $work/NAME.
unpack_debian() {
  (cd "$work" && apt-get source -qq "$1" >/dev/null 2>&1)
  local dir
  dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  mv "$dir" "$work/$1"
}

autotools_build() {
  local name=$1
  shift
  # Debian's patches may touch the autotools inputs; make would then want to
  # regenerate them half-way.
  if [ -n "$(find "$work/$name" -maxdepth 1 \( -name configure.ac -o -name Makefile.am \) -newer "$work/$name/configure")" ]; then
    (cd "$work/$name" && autoreconf -fi >/dev/null 2>&1)
  fi
  (cd "$work/$name" && ./configure -q --host=$HOST --prefix="$prefix" \
    --enable-static --disable-shared "$@" >/dev/null && make -s -j"$(nproc)" >/dev/null &&
    make -s install >/dev/null)
}

cmake_build() {
  local name=$1
  shift
  cmake -S "$work/$name" -B "$work/$name-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVT_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$work/$name-build" -j"$(nproc)" >/dev/null
  cmake --install "$work/$name-build" >/dev/null
}

cache=${VT_WINDOWS_DEPS_CACHE:-$HOME/.cache/vanterra/windows-deps}
"$root/scripts/install-deps.sh" --deb-src >&2
prefix=$cache/$(deps_key)
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log "building into $prefix (a few minutes)"
rm -rf "$prefix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for p in "${SOURCES[@]}"; do unpack_debian "$p"; done
unpack_fltk

autotools_build libusb-1.0
# Only the hashes are used: no public-key part, so no GMP.
autotools_build nettle --disable-public-key --disable-openssl --disable-documentation
autotools_build libxml2 --without-python --without-lzma --without-zlib --without-iconv \
  --without-http --without-ftp --without-threads
# FLTK's own zlib and libpng: its libpng wants the zlib it was released with.
# Only its image library uses them, which the program does not link.
cmake_build fltk -DFLTK_BUILD_TEST=OFF -DOPTION_BUILD_HTML_DOCUMENTATION=OFF \
  -DOPTION_BUILD_PDF_DOCUMENTATION=OFF -DOPTION_USE_SYSTEM_LIBJPEG=OFF \
  -DOPTION_USE_SYSTEM_LIBPNG=OFF -DOPTION_USE_SYSTEM_ZLIB=OFF
cmake_build googletest -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=ON

touch "$prefix/.complete"
log "done"
echo "$prefix"
