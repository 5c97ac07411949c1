#!/usr/bin/env bash
# The real program started with no linker on the launcher's bus: the log says
# what to check and the buttons are grey; the linker comes on the bus a while
# later (--plug-after) and the program finds it by itself: the start-up lines
# follow, and Cart Info, live now, adds its own.
# $1: the build directory. Screenshots go to $1/screenshots/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
xs_script_setup "${1:-}"

xs_start_display
# Late enough that a start-up slowed by a busy machine still sees no linker.
xs_start_app 120 "$build/vanterra-sim" --cart flash-4m --plug-after 8000 -- "$build/vanterra"
main=$(xs_wait_window Vanterra 20)
away_rows=$(xs_wait_log "$main" 0 20 "$shots/main-window-no-linker.png")

# Greyed: a click on Cart Info adds nothing while the linker is away.
xs_click "$main" 363 133
sleep 0.5
xs_shot "$main" "$work/after-grey-click.png"
rows=$(xs_log_text_rows "$work/after-grey-click.png")
[ "$rows" -le "$away_rows" ] || xs_die "a greyed Cart Info added log rows ($away_rows, then $rows)"

# The arrival: the linker's lines and the cartridge's (bounded by the wait).
plugged_rows=$(xs_wait_log "$main" "$away_rows" 30 "$shots/main-window-plugged-in.png")
xs_click "$main" 363 133  # Cart Info
info_rows=$(xs_wait_log "$main" "$plugged_rows" 20 "$work/after-info.png")
echo "log text rows: $away_rows with no linker, $plugged_rows once plugged in, $info_rows after Cart Info"

xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?
[ "$status" -eq 0 ] || xs_die "exit status $status after closing the window, expected 0"
echo "gui plug: all checks passed (screenshots in $shots)"
