#!/usr/bin/env bash
# The Windows programs under wine, in a private prefix, against the Linux
# build of the same sources: the command line prints the same version, the
# same help but for how a run is stopped (no signals on Windows), reads
# a ROM image holding the bytes text mode would change (0A, 1A) as Linux does,
# also under a name outside ASCII, and without a linker fails as Linux does.
#   tests/windows/test_programs.sh STAGE_DIR LINUX_BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(cd "${1:?usage: $0 STAGE_DIR LINUX_BUILD_DIR}" && pwd)
linux=$(cd "${2:?usage: $0 STAGE_DIR LINUX_BUILD_DIR}" && pwd)
source "$root/tests/windows/wine_common.sh"

# Both programs' output for the same arguments, run in the same folder; the
# Windows console's line ends are folded into Linux's.
on_windows() { timeout 120 wine "$stage/vanterra-cli.exe" "$@" 2>&1 | tr -d '\r'; }
on_linux() { timeout 60 "$linux/vanterra-cli" "$@" 2>&1; }
same() {
  local what=$1
  shift
  local expected actual
  expected=$(on_linux "$@")
  actual=$(on_windows "$@")
  [ "$expected" = "$actual" ] ||
    fail "$what: differs from Linux:$(diff <(echo "$expected") <(echo "$actual") | head -n 20)"
}

wine_boot || { echo "FAIL: wineboot"; exit 1; }
cd "$work"

same "--version" --version
# --help names what stops a run on each system, and differs in that alone.
help_diff=$(diff <(on_linux --help) <(on_windows --help) | grep '^[<>]')
expected_diff=$(printf '%s\n' \
  "< a terminal. Ctrl-C, SIGTERM or SIGHUP (the terminal closed) stops the running" \
  "> a terminal. Ctrl-C, Ctrl-Break or closing the console window stops the running" \
  "< 130 stopped by Ctrl-C, 143 stopped by SIGTERM, 129 stopped by SIGHUP." \
  "> 130 stopped by Ctrl-C or Ctrl-Break, 129 by closing the console window.")
[ "$help_diff" = "$expected_diff" ] || fail "--help: differs from Linux's as follows:
$help_diff"
# 512 KiB of LF and SUB bytes: text mode would add CRs to the one and stop
# reading at the other.
python3 -c "import sys; sys.stdout.buffer.write(bytes([0x1A, 0x0A]) * 0x40000)" >text-bytes.ngp
same "identify" identify text-bytes.ngp
cp text-bytes.ngp "spiel é.ngp"
same "identify under a name outside ASCII" identify "spiel é.ngp"

out=$(on_windows info)
grep -qxF "No USB Brindle device found!!" <<<"$out" || fail "info: no linker line: $out"
timeout 120 wine "$stage/vanterra-cli.exe" info >/dev/null 2>&1
[ $? -eq 1 ] || fail "info without a linker: exit status not 1"

[ "$failures" -eq 0 ] && echo "test_programs: all checks passed"
exit $((failures > 0))
