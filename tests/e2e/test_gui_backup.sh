#!/usr/bin/env bash
# The real program on its own X display against the launcher's linker with a
# 4 Mbit flash cartridge, used as a person would: the start-up log shows, Cart
# Info adds its lines, Backup ROM through the file chooser writes the
# cartridge's bytes and its dump report beside them, a right click on the log
# opens its menu, closing the window ends the program with status 0. Then
# `vanterra FILE` with the backup, as the desktop starts it: the log shows
# the file after start-up.
# $1: the build directory. Screenshots go to $1/screenshots/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
source "$here/file_sums.sh"
xs_script_setup "${1:-}"

xs_start_display
# 300 us a packet keeps the progress window up for about 2.5 s: long enough
# to be seen and photographed.
xs_start_app 120 "$build/vanterra-sim" --cart flash-4m --packet-delay 300 \
  --dump "$work/cart-at-exit.ngp" -- "$build/vanterra"
main=$(xs_wait_window Vanterra 20)

# Start-up: banner, linker, chip identification, size and name (13 lines or
# so; an empty log has no text rows at all).
startup_rows=$(xs_wait_log "$main" 60 20 "$shots/main-window.png")

xs_click "$main" 363 133  # Cart Info
info_rows=$(xs_wait_log "$main" "$startup_rows" 20 "$shots/main-window-cart-info.png")
xs_app_running || xs_die "the program ended after Cart Info"
echo "log text rows: $startup_rows after start-up, $info_rows after Cart Info"

xs_click "$main" 363 65  # Backup ROM
chooser=$(xs_wait_window "Select file for backup")
xs_choose_file "$chooser" "$work/files/backup.ngp"
xs_wait_gone "Select file for backup"
progress=$(xs_wait_window "Backing up a ROM")
xs_shot "$progress" "$shots/progress-window-backup.png"
xs_wait_gone "Backing up a ROM" 120
xs_shot "$main" "$shots/main-window-backup-done.png"

# The log's menu; Escape closes it with nothing chosen.
before=$(xs_visible_count)
xdotool mousemove --window "$main" 120 330 click 3
xs_wait_menu "$before" "the log's menu"
sleep 0.3  # drawn
xs_shot_screen_at "$main" "$shots/main-window-log-menu.png"
xdotool key Escape
xs_wait_menu "$before" "the log's menu" closed

xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?

xs_start_app 120 "$build/vanterra-sim" --cart flash-4m -- "$build/vanterra" "$work/files/backup.ngp"
main=$(xs_wait_window Vanterra 20)
file_rows=$(xs_wait_log "$main" "$startup_rows" 20 "$shots/main-window-rom-file.png")
echo "log text rows: $file_rows after start-up with the backup as FILE"
xs_close "$main"
file_status=0
xs_wait_app_exit 30 || file_status=$?

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || fail "exit status $status after closing the window, expected 0"
[ "$file_status" -eq 0 ] || fail "exit status $file_status of the run with FILE, expected 0"
[ -s "$work/cart-at-exit.ngp" ] || fail "the launcher wrote no cartridge dump"
[ -f "$work/files/backup.ngp" ] || fail "Backup ROM wrote no file (in files/: $(ls -A "$work/files"))"
if [ -f "$work/files/backup.ngp" ]; then
  size=$(stat -c %s "$work/files/backup.ngp")
  [ "$size" -eq 524288 ] || fail "backup holds $size bytes, expected 524288"
  cmp -s "$work/files/backup.ngp" "$work/cart-at-exit.ngp" || fail "backup differs from the cartridge"
  name=$(dd if="$work/files/backup.ngp" bs=1 skip=36 count=12 status=none)
  [ "$name" = "VANTERRA DEM" ] || fail "backup's ROM name is '$name'"
  report="$work/files/backup.ngp.txt"
  if [ -f "$report" ]; then
    crc="CRC32: $(crc32_of "$work/files/backup.ngp")"
    grep -qxF "$crc" "$report" || fail "the dump report has no line '$crc': $(cat "$report")"
    grep -q '^Program: Vanterra GUI v' "$report" || fail "the dump report names no GUI: $(cat "$report")"
  else
    fail "Backup ROM wrote no dump report (in files/: $(ls -A "$work/files"))"
  fi
fi
[ -z "$(ls -A "$work/home" | grep -v '^\.fltk$' || true)" ] ||
  fail "files left in the start directory: $(ls -A "$work/home")"

[ "$failures" -eq 0 ] && echo "gui backup: all checks passed (screenshots in $shots)"
exit $((failures > 0))
