#!/usr/bin/env bash
# Runs a test binary on a private X display, started as the GUI end-to-end
# scripts start theirs: the server picks a free number itself (xvfb-run -a
# guesses one from lock files, which two runs at once can both pick, and
# leaves the server resetting whenever its last client goes).
set -euo pipefail
source "$(dirname "$0")/e2e/gui_session.sh"
XS_WHO=run-with-xvfb
trap 'xs_cleanup $?' EXIT
xs_start_display
timeout 600 "$@"
