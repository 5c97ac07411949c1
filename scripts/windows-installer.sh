#!/usr/bin/env bash
# Builds the Windows installer from the folder the zip is made from, so both
# ship the same files (the programs, known-dumps\, LICENSE,
# README-windows.txt at its top).
#   scripts/windows-installer.sh STAGE_DIR VERSION OUT_FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

[ $# -eq 3 ] || { echo "usage: $0 STAGE_DIR VERSION OUT_FILE" >&2; exit 2; }
command -v makensis >/dev/null ||
  { echo "windows-installer: makensis not found (apt-get install nsis)" >&2; exit 2; }
stage=$(cd "$1" && pwd)
version=$2
mkdir -p "$(dirname "$3")"
out=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")

# -V2: warnings and errors only; -WX: a warning fails the build too.
makensis -V2 -WX -NOCD "-DVERSION=$version" "-DSTAGE=$stage" "-DOUTFILE=$out" \
  "$root/packaging/windows/vanterra.nsi" >&2
echo "$out"
