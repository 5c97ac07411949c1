#!/usr/bin/env bash
# The real program started with no linker on the launcher's bus: the log says
# what to check and the buttons are grey; the linker comes on the bus a while
# later (--plug-after) and the program finds it by itself: the start-up lines
# follow, and Cart Info, live now, adds its own.
# $1: the build directory. Screenshots go to $1/screenshots/.
set -euo pipefail

build=$(cd "${1:?usage: test_gui_plug.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
XS_CLOSER="$build/tests/vt_wm_close"
shots="$build/screenshots"
mkdir -p "$shots"

work=$(mktemp -d)
trap 'xs_cleanup $?; rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home" TMPDIR="$work"
XS_APP_LOG="$work/app.log"
cd "$work/home"

xs_start_display
xs_start_app 120 "$build/vanterra-sim" --cart flash-4m --plug-after 3000 -- "$build/vanterra"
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
