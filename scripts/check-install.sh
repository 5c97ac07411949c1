#!/usr/bin/env bash
# `cmake --install` of a configured build into a scratch DESTDIR with a
# non-default prefix: the files follow GNUInstallDirs under the prefix, the
# udev rule goes where udev reads it, all below DESTDIR.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/installed-files.sh"
build=$(realpath "${1:?usage: check-install.sh BUILD_DIR}")
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
prefix=/opt/vanterra-check

DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for f in "${INSTALLED_FILES[@]}"; do
  [ -s "$dest$prefix/$f" ] || fail "missing: $prefix/$f"
done
rules_dir=$(sed -n 's/^VT_UDEV_RULES_DIR:PATH=//p' "$build/CMakeCache.txt")
[ -s "$dest$rules_dir/60-vanterra.rules" ] || fail "missing: $rules_dir/60-vanterra.rules"
[ ! -e "$prefix" ] || fail "$prefix was created outside DESTDIR"

[ "$failures" -eq 0 ] && echo "install: DESTDIR and prefix $prefix honoured"
exit $((failures > 0))
