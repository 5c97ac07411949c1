#!/usr/bin/env bash
# The Windows build's programs and file names under wine, in a private prefix:
# each program carries the manifest (UTF-8 code page, long paths, no
# elevation); through vanterra-cli-sim.exe a backup goes into a path of more
# than 300 characters and verifies from it, named whole or from the current
# folder, and one goes into a name outside ASCII.
#   tests/windows/test_paths.sh BUILD_WIN_DIR (a cross build with -DBUILD_TESTING=ON)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_WIN_DIR}" && pwd)
source "$root/tests/windows/wine_common.sh"

twin="$build/vanterra-cli-sim.exe"
[ -f "$twin" ] || { echo "FAIL: $twin not built"; exit 1; }

MANIFEST_PARTS=(
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>'
  '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'
  '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
)
for exe in vanterra vanterra-cli vanterra-cli-sim; do
  for part in "${MANIFEST_PARTS[@]}"; do
    grep -qaF "$part" "$build/$exe.exe" || fail "$exe.exe: its manifest lacks $part"
  done
done

wine_boot || { echo "FAIL: wineboot"; exit 1; }
wineserver -p
cd "$work" || exit 1

# twin NAME STATUS CLI ARGS...: the command line against a 4 Mbit cartridge;
# its log in NAME.out, Windows' line ends folded.
twin() {
  local name=$1 expected=$2 status
  shift 2
  timeout 120 wine "$twin" --cart official-4m -- "$@" >"$name.out" 2>"$name.err"
  status=$?
  sed -i 's/\r$//' "$name.out" "$name.err"
  [ "$status" -eq "$expected" ] ||
    fail "$name: exit status $status, expected $expected: $(tail -n 3 "$name.out") $(cat "$name.err")"
}
expect_line() {  # NAME LINE
  grep -qxF -- "$2" "$1.out" || fail "$1: no line '$2' in: $(tail -n 5 "$1.out")"
}

twin short 0 backup short.ngp
expect_line short "Backup done. Wrote 524288 bytes."

# Two folders deep enough that the name passes 300 characters.
deep="files/$(printf 'a%.0s' {1..130})/$(printf 'b%.0s' {1..140})"
mkdir -p "$deep"
# By hand: winepath cuts its answer at 260 characters. Wine maps / to Z:.
long="Z:${work//\//\\}\\${deep//\//\\}\\game.ngp"
[ "${#long}" -gt 300 ] || fail "the long name has ${#long} characters only"
twin long 0 backup "$long"
expect_line long "Backup done. Wrote 524288 bytes."
cmp -s short.ngp "$deep/game.ngp" || fail "long: the backup differs from the one under a short name"
[ -f "$deep/game.ngp.txt" ] || fail "long: no dump report beside the backup"
[ "$(ls "$deep")" = "$(printf '%s\n' game.ngp game.ngp.txt)" ] ||
  fail "long: left beside the backup: $(ls "$deep" | tr '\n' ' ')"
twin long_verify 0 verify "${deep//\//\\}\\game.ngp"
grep -q '^Verified 524288 bytes in ' long_verify.out ||
  fail "long_verify: no verdict: $(tail -n 3 long_verify.out)"

twin outside_ascii 0 backup "spiel é.ngp"
cmp -s short.ngp "spiel é.ngp" || fail "outside_ascii: no backup under the name given"

[ "$failures" -eq 0 ] && echo "test_paths: all checks passed"
exit $((failures > 0))
