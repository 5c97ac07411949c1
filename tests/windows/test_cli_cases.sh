#!/usr/bin/env bash
# The command line's end-to-end scripts against the Windows build, under wine
# in one private prefix: vanterra-cli-sim.exe (the command line with the
# in-process linker) and vanterra-cli.exe, with the same cases and log lines as
# on Linux. A case Windows cannot make says so, by name, and is skipped.
#   tests/windows/test_cli_cases.sh BUILD_WIN_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_WIN_DIR}" && pwd)
source "$root/tests/windows/wine_common.sh"

scripts=(test_cli_changed test_cli_doctor test_cli_flashcart test_cli_interrupt test_cli_known_dumps test_cli_official
  test_cli_saves test_cli_startup test_cli_terminal test_cli_unplug test_cli_usage)

started=$SECONDS
wine_boot || { echo "FAIL: wineboot"; exit 1; }
# One server for every run: a program then starts in about a second.
wineserver -p
for script in "${scripts[@]}"; do
  VT_E2E_TWIN=wine timeout 600 "$root/tests/e2e/$script.sh" "$build" || fail "$script under wine"
done

[ "$failures" -eq 0 ] && echo "test_cli_cases: all scripts passed under wine in $((SECONDS - started)) s"
exit $((failures > 0))
