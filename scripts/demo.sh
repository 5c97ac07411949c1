#!/usr/bin/env bash
# Builds Vanterra and runs it against the emulated linker holding a sample
# cartridge: 2 x 16 Mbit flash, generated contents with save data in the
# blocks where a game of that size keeps it.
# With a display the window opens and the script waits until it is closed.
# With none it runs on a private Xvfb, waits for the start-up log, saves a
# screenshot (its path is printed), closes the window as a window manager
# would and exits 0; any failure on the way exits non-zero with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)"

sim="$root/build/vanterra-sim"
out="$root/out"
mkdir -p "$out"

# The flash preset's own contents have no save data; the official 2 x 16 Mbit
# preset generates the same image plus filled save blocks (chip 0 blocks 32
# and 33, chip 1 blocks 30 and 31), so its contents go into the flash cart.
sample="$out/sample-2x16m.ngp"
timeout 60 "$sim" --cart official-2x16m --dump "$sample" -- true ||
  { echo "demo: could not generate the sample cartridge image" >&2; exit 1; }
run=("$sim" --cart flash-2x16m --rom "$sample" -- "$root/build/vanterra")

if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then
  echo "demo: Vanterra with an emulated linker and a 2 x 16 Mbit flash cartridge on $DISPLAY;"
  echo "demo: close its window to end."
  exec "${run[@]}"
fi

echo "demo: no display reachable, running on a private Xvfb"
source "$root/tests/e2e/gui_session.sh"
XS_WHO=demo
XS_CLOSER="$root/build/tests/vt_wm_close"
XS_APP_LOG="$out/demo-run.log"
trap 'xs_cleanup $?' EXIT

xs_start_display
xs_start_app 120 "${run[@]}"
main=$(xs_wait_window Vanterra 30)
shot="$out/demo-main-window.png"
xs_wait_log "$main" 60 30 "$shot" >/dev/null
echo "demo: screenshot of the main window after start-up: $shot"

xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?
[ "$status" -eq 0 ] || xs_die "the program ended with status $status after its window was closed"
echo "demo: window closed, the program ended normally"
