#!/usr/bin/env bash
# Runs a test binary with the umockdev preload under a private X display.
set -euo pipefail
exec "$(dirname "$0")/run-with-xvfb.sh" \
  env LD_PRELOAD=libumockdev-preload.so.0 ASAN_OPTIONS=verify_asan_link_order=0 "$@"
