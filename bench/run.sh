#!/usr/bin/env bash
# Runs the benchmarks: vt_bench under a private X display (the GUI front end
# is part of what it measures), then vt_flash_time_bench, the modelled time of
# real hardware for flashes and a backup (no display needed).
# Usage: bench/run.sh [BUILD_DIR], default build.
set -euo pipefail
build=${1:-build}
timeout 600 xvfb-run -a "$build/bench/vt_bench"
exec timeout 600 "$build/bench/vt_flash_time_bench"
