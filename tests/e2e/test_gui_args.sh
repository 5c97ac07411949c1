#!/usr/bin/env bash
# The GUI's own command line: --help and --version print on stdout and exit 0
# with no window and no packet to the linker; an unknown option or a second
# file is a usage error (2) with the usage line on stderr. No display is
# given, so any attempt at a window fails the run. $1: the build directory.
set -uo pipefail

build=${1:?usage: test_gui_args.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

usage_line='Usage: vanterra [--help] [--version] [TOOLKIT OPTION]... [FILE]'

# gui NAME EXPECTED_STATUS ARGS...: the GUI under the launcher, with a trace
# of the linker's packets; stdout, stderr and the trace in $work/NAME.*
gui() {
  local name=$1 expected=$2
  shift 2
  timeout 60 "$build/vanterra-sim" --trace "$work/$name.trace" -- "$build/vanterra" "$@" \
    >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ ! -s "$work/$name.trace" ] || fail "$name: packets went to the linker"
}

gui help 0 --help
[ "$(head -n 1 "$work/help.out")" = "$usage_line" ] || fail "help: first line $(head -n 1 "$work/help.out")"
grep -q -- '--version  the program' "$work/help.out" || fail "help: no --version line"
[ ! -s "$work/help.err" ] || fail "help: wrote on stderr: $(cat "$work/help.err")"

gui version 0 --version game.ngp
printf '%s\n' "vanterra v1.2 build 1001" "GPL-3.0-or-later free software, no warranty." |
  diff - "$work/version.out" >/dev/null || fail "version: $(cat "$work/version.out")"

gui unknown 2 --bogus
printf '%s\n' "vanterra: unknown option '--bogus'" "$usage_line" |
  diff - "$work/unknown.err" >/dev/null || fail "unknown: $(cat "$work/unknown.err")"
[ ! -s "$work/unknown.out" ] || fail "unknown: wrote on stdout"

gui two_files 2 a.ngp b.ngp
grep -qxF "vanterra: more than one file: 'b.ngp'" "$work/two_files.err" ||
  fail "two files: $(cat "$work/two_files.err")"

[ "$failures" -eq 0 ] && echo "test_gui_args: all checks passed"
exit $((failures > 0))
