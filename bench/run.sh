#!/usr/bin/env bash
# Runs the benchmarks under a private X display (the GUI front end is part of
# what they measure). Usage: bench/run.sh [BUILD_DIR], default build.
set -euo pipefail
build=${1:-build}
exec timeout 600 xvfb-run -a "$build/bench/vt_bench"
