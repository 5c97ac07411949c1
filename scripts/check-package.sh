#!/usr/bin/env bash
# Unpacks a Vanterra .deb into a scratch root (dpkg -x: nothing touches the
# system), checks that every file is where it belongs and valid, and runs the
# unpacked vanterra-cli.   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check-package.sh PACKAGE.deb}")
cd "$(dirname "$0")/.."
source scripts/installed-files.sh
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

udev_rule=$(cd "$root" && ls {,usr/}lib/udev/rules.d/60-vanterra.rules 2>/dev/null | head -n1 || true)
[ -n "$udev_rule" ] || fail "no udev rule under lib/udev/rules.d"
for f in "${INSTALLED_FILES[@]}"; do
  [ -s "$root/usr/$f" ] || fail "missing or empty: /usr/$f"
done
[ -x "$root/usr/bin/vanterra" ] || fail "vanterra is not executable"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libusb-1.0-0 libfltk1.3 libc6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

[ -z "$udev_rule" ] || grep -q 'ATTR{idVendor}=="20a0", ATTR{idProduct}=="4178", TAG+="uaccess"' \
  "$root/$udev_rule" || fail "udev rule does not tag the linker with uaccess"
desktop="$root/usr/share/applications/org.vanterra.Vanterra.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# The file manager hands the program one file, of the types the package defines.
grep -qxF 'Exec=vanterra %f' "$desktop" || fail "desktop entry lacks 'Exec=vanterra %f'"
desktop_types=$(grep '^MimeType=' "$desktop" | cut -d= -f2- | tr ';' '\n' || true)
mapfile -t package_types < <(grep -oE '<mime-type type="[^"]+"' \
  "$root/usr/share/mime/packages/vanterra.xml" | cut -d'"' -f2)
[ "${#package_types[@]}" -ge 3 ] || fail "only ${#package_types[@]} MIME types in vanterra.xml"
for type in "${package_types[@]}"; do
  grep -qxF "$type" <<<"$desktop_types" || fail "desktop entry's MimeType lacks $type"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.vanterra.Vanterra.metainfo.xml" \
  >/dev/null || fail "appstreamcli validate"
grep -q '<modalias>usb:v20A0p4178d\*</modalias>' \
  "$root/usr/share/metainfo/org.vanterra.Vanterra.metainfo.xml" || fail "metainfo lacks the modalias"
mime=$(mktemp -d -p "$root")
mkdir "$mime/packages"
cp "$root/usr/share/mime/packages/vanterra.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database rejects the MIME types"
for glob in ngp ngc ngf; do
  grep -q ":\*\.$glob\$" "$mime/globs2" 2>/dev/null || fail "no MIME type for *.$glob"
done
size=$(file -b "$root/usr/share/icons/hicolor/256x256/apps/vanterra.png")
grep -q '256 x 256' <<<"$size" || fail "PNG icon is not 256 px: $size"
for page in vanterra vanterra-cli; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | man -l -Tutf8 - >/dev/null 2>&1 ||
    fail "man page $page(1) does not format"
done

version=$("$root/usr/bin/vanterra-cli" --version) || fail "vanterra-cli --version failed"
grep -q "^vanterra-cli v" <<<"$version" || fail "unexpected --version output: $version"
grep -q "GPL-3.0-or-later" <<<"$version" || fail "--version names no licence: $version"

[ "$failures" -eq 0 ] && echo "package: $(basename "$deb") unpacks with every file in place"
exit $((failures > 0))
