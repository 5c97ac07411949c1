#!/usr/bin/env bash
# The in-process test suites of the Windows build under wine, in a private
# prefix: vt_unit_tests.exe, then vt_gui_tests.exe on a private X display,
# each bounded in time and timed.
#   tests/windows/test_suites.sh BUILD_WIN_DIR (a cross build with -DBUILD_TESTING=ON)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_WIN_DIR}" && pwd)
source "$root/tests/windows/wine_common.sh"

for exe in vt_unit_tests vt_gui_tests; do
  [ -f "$build/tests/$exe.exe" ] || { echo "FAIL: $build/tests/$exe.exe not built"; exit 1; }
done

wine_boot || { echo "FAIL: wineboot"; exit 1; }
# Wine waits up to 2 s at every window it hides for a window manager to take
# note, and the private display has none: wine places the windows itself.
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f ||
  { echo "FAIL: the prefix's window setting"; exit 1; }
wineserver -p

# Runs a suite, shows its output (Windows line ends folded) and says how long
# it took. The output goes through a file: wine's services, started by the
# first program, hold on to its output and would keep a pipe open.
suite() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" >"$work/$name.log" 2>&1 || status=$?
  tr -d '\r' <"$work/$name.log"
  echo "test_suites: $name ended with status $status after $((SECONDS - started)) s"
  [ "$status" -eq 0 ] || fail "$name under wine"
}

suite vt_unit_tests timeout 600 wine "$build/tests/vt_unit_tests.exe"
suite vt_gui_tests "$root/tests/run-with-xvfb.sh" timeout 300 wine "$build/tests/vt_gui_tests.exe"

[ "$failures" -eq 0 ] && echo "test_suites: both suites passed under wine"
exit $((failures > 0))
