#!/usr/bin/env bash
# VANTERRA_TRACE for the GUI: a session (start-up, Cart Info, close) records
# in a gzip trace every packet the launcher's linker saw, in order, timed,
# after the header naming the program and the command line, with Cart Info
# marked, and closes with the exit status; the log names the trace.
# $1: the build directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
xs_script_setup "${1:-}"

xs_start_display
VANTERRA_TRACE="$work/gui.trace.gz" xs_start_app 120 "$build/vanterra-sim" --cart flash-4m \
  --trace "$work/linker.trace" -- "$build/vanterra"
main=$(xs_wait_window Vanterra 20)
startup_rows=$(xs_wait_log "$main" 60 20 "$work/shot.png")
xs_click "$main" 363 133  # Cart Info
xs_wait_log "$main" "$startup_rows" 20 "$work/shot.png" >/dev/null
xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || fail "exit status $status after closing the window, expected 0"
gzip -dc "$work/gui.trace.gz" >"$work/gui.trace" 2>"$work/gunzip.err" ||
  fail "the trace is no whole gzip file: $(cat "$work/gunzip.err")"
trace="$work/gui.trace"
[ "$(sed -n 1p "$trace")" = "# program: vanterra v1.2 build 1001" ] || fail "program line: $(sed -n 1p "$trace")"
[[ "$(sed -n 2p "$trace")" == "# os: $(uname -srm)"* ]] || fail "os line: $(sed -n 2p "$trace")"
[ "$(sed -n 5p "$trace")" = "# command: $build/vanterra" ] || fail "command line: $(sed -n 5p "$trace")"
grep -qE '^# operation: info @[0-9.]+$' "$trace" || fail "Cart Info is not marked"
[ "$(tail -n 1 "$trace")" = "# result: exit 0" ] || fail "last line: $(tail -n 1 "$trace")"
grep -v '^#' "$trace" | sed -E 's/ @[0-9]+\.[0-9]{6}$//' | diff -u "$work/linker.trace" - >"$work/diff" ||
  fail "the packets differ from the linker's: $(head -n 12 "$work/diff")"
[ -s "$work/linker.trace" ] || fail "the linker saw no packet"

[ "$failures" -eq 0 ] && echo "gui trace: all checks passed"
exit $((failures > 0))
