#!/usr/bin/env bash
# Runs the benchmarks: vt_bench under a private X display started as the
# tests start theirs (the GUI front end is part of what it measures), then
# vt_flash_time_bench, the modelled time of real hardware for flashes and a
# backup (no display needed).
# Usage: bench/run.sh [BUILD_DIR], default build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
timeout 600 "$root/tests/run-with-xvfb.sh" "$build/bench/vt_bench"
exec timeout 600 "$build/bench/vt_flash_time_bench"
