#!/usr/bin/env bash
# Builds the Debian package of the program alone (no tests, Release, prefix
# /usr) with CPack, its Depends found by dpkg-shlibdeps, checks it with
# lintian (no errors allowed) and leaves it in out/. Prints the package's path.
#   scripts/package.sh [BUILD_DIR]     (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

# Debian's hardening flags (stack protector, fortified functions, PIE, full RELRO).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DVT_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }

deb=$(ls "$build"/*.deb)
mkdir -p out
cp "$deb" out/
deb="out/$(basename "$deb")"

# lintian dislikes running as root but works; errors fail the build.
lintian --fail-on error "$deb" >&2
echo "$deb"
