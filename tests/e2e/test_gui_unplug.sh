#!/usr/bin/env bash
# The real program with the linker pulled out while it runs: the launcher's
# linker leaves the bus in the middle of a Cart Info (--unplug-after), that
# Cart Info fails, and the program sees the linker gone by itself: one more
# line, and the buttons go grey, so a click on Cart Info adds nothing. The
# window still closes cleanly.
# $1: the build directory. Screenshots go to $1/screenshots/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
xs_script_setup "${1:-}"

xs_start_display
# Start-up and its detection of a 4 Mbit cartridge take 72 packets, a Cart
# Info about 70 more: the linker goes in the middle of the first Cart Info.
xs_start_app 120 "$build/vanterra-sim" --cart flash-4m --unplug-after 100 --trace "$work/trace" \
  -- "$build/vanterra"
main=$(xs_wait_window Vanterra 20)
ready_rows=$(xs_wait_log "$main" 0 20 "$work/ready.png")

# Waits at most 20 s until the log shows more than MIN text rows, unchanged
# over 2 s: longer than the watch's one look a second, whose unplug line
# comes after the failure's. Prints the row count.
wait_log_settled() {
  local min=$1 rows same=0 previous=-1 deadline
  deadline=$(($(xs_now_ms) + 20000))
  while [ "$same" -lt 4 ]; do
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "the log did not settle after the unplug"
    sleep 0.5
    xs_shot "$main" "$shots/main-window-unplugged.png"
    rows=$(xs_log_text_rows "$shots/main-window-unplugged.png")
    if [ "$rows" -gt "$min" ] && [ "$rows" -eq "$previous" ]; then
      same=$((same + 1))
    else
      same=0
    fi
    previous=$rows
  done
  echo "$rows"
}

xs_click "$main" 363 133  # Cart Info, which the unplug cuts short
gone_rows=$(wait_log_settled "$ready_rows")
packets=$(wc -l <"$work/trace")
[ "$packets" -eq 100 ] || xs_die "the linker saw $packets packets, expected 100"

# Greyed: a click on Cart Info adds nothing now.
xs_click "$main" 363 133
sleep 1.5
xs_shot "$main" "$work/after-grey-click.png"
rows=$(xs_log_text_rows "$work/after-grey-click.png")
[ "$rows" -le "$gone_rows" ] || xs_die "Cart Info added log rows after the unplug ($gone_rows, then $rows)"
echo "log text rows: $ready_rows at start-up, $gone_rows once unplugged"

xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?
[ "$status" -eq 0 ] || xs_die "exit status $status after closing the window, expected 0"
echo "gui unplug: all checks passed (screenshots in $shots)"
