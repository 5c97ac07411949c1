#!/usr/bin/env bash
# Runs the GUI end-to-end tests ROUNDS times in a row while one busy loop per
# core keeps the machine loaded, and stops at the first failure. A display
# that vanishes or a wait that was too tight shows up here, not in CI.
#   scripts/gui-soak.sh [ROUNDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=${2:-build}

hogs=()
stop_hogs() { kill "${hogs[@]}" 2>/dev/null || true; }
trap stop_hogs EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  hogs+=($!)
done

for i in $(seq "$rounds"); do
  if ! ctest --test-dir "$build" -R '^e2e_test_gui_' --output-on-failure >"$build/gui-soak.log" 2>&1; then
    echo "round $i of $rounds failed; see $build/gui-soak.log" >&2
    exit 1
  fi
  echo "round $i of $rounds passed ($(grep -c ' Passed' "$build/gui-soak.log") tests)"
done
