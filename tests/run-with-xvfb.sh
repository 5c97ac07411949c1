#!/usr/bin/env bash
# Runs a test binary under a private X display.
set -euo pipefail
exec timeout 600 xvfb-run -a "$@"
