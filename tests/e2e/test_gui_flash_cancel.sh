#!/usr/bin/env bash
# The real program on its own X display against the launcher's linker with a
# 4 Mbit flash cartridge: Write_N changed in Preferences, then Flash ROM,
# erasing all when it asks, with Cancel pressed while it writes. The requests on the wire carry the chosen
# size, the cartridge left behind holds the start of the file and erased
# flash after it, and closing the window ends the program with status 0.
# $1: the build directory. Screenshots go to $1/screenshots/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/gui_session.sh"
xs_script_setup "${1:-}"
export LC_ALL=C

# A whole cartridge's worth: with one packet per request the write phase
# lasts many seconds through the virtual bus, so Cancel lands in the middle.
rom="$work/files/new.ngp"
head -c 524288 /dev/urandom >"$rom"

xs_start_display
xs_start_app 120 "$build/vanterra-sim" --cart flash-4m --dump "$work/cart-at-exit.ngp" \
  --trace "$work/trace.txt" -- "$build/vanterra"
main=$(xs_wait_window Vanterra 20)
xs_wait_log "$main" 60 20 "$work/startup.png" >/dev/null

xs_click "$main" 363 405  # Preferences
prefs=$(xs_wait_window Preferences)
xs_pick_choice "$prefs" 50 45 Up 7  # Write_N: from "512" up to "64"
xs_shot "$prefs" "$shots/preferences-window.png"
xs_click "$prefs" 116 100  # Close
xs_wait_gone Preferences

xs_click "$main" 363 21  # Flash ROM(s)
chooser=$(xs_wait_window "Load a ROM")
xs_choose_file "$chooser" "$rom"
xs_wait_gone "Load a ROM"
# Asked before the erase, Cancel the default: "Erase and write all".
question=$(xs_wait_window 'Flash ROM\(s\)')
xs_shot "$question" "$shots/flash-question.png"
xs_click "$question" 80 92
xs_wait_gone 'Flash ROM\(s\)'
writing=$(xs_wait_window "Writing Cartridge" 60)
sleep 1  # let part of the file go out first
xs_shot "$writing" "$shots/progress-window.png"
xs_click "$writing" 130 59  # Cancel
xs_wait_gone "Writing Cartridge" 10
xs_app_running || xs_die "the program ended after Cancel"
xs_shot "$main" "$shots/main-window-flash-cancelled.png"

xs_close "$main"
status=0
xs_wait_app_exit 30 || status=$?

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || fail "exit status $status after closing the window, expected 0"
dump="$work/cart-at-exit.ngp"
if [ ! -s "$dump" ]; then
  fail "the launcher wrote no cartridge dump"
else
  cmp -s -n 4096 "$rom" "$dump" || fail "the cartridge does not begin with the file's first 4 KiB"
  cmp -s "$rom" "$dump" && fail "the whole file was written despite Cancel"
  left=$(tail -c 65536 "$dump" | tr -d '\377' | wc -c)
  [ "$left" -eq 0 ] || fail "the cartridge's last 64 KiB are not erased ($left bytes differ from 0xFF)"
fi

# Flash-write-64xN requests (opcode 07; each followed by as many headerless
# data packets as its byte 6 counts): count 1, as picked, and fewer requests
# than the whole file needs.
awk 'function hex(s) { return (index(D, substr(s, 1, 1)) - 1) * 16 + index(D, substr(s, 2, 1)) - 1 }
  BEGIN { D = "0123456789ABCDEF" }
  $1 == "OUT" { if (data > 0) { data--; next } if ($3 == "07") { print $9; data = hex($9) } }' \
  "$work/trace.txt" >"$work/counts.txt"
requests=$(wc -l <"$work/counts.txt")
counts=$(sort -u "$work/counts.txt" | tr '\n' ' ')
[ "$requests" -gt 0 ] || fail "no flash-write-64xN request on the wire"
[ "$requests" -lt 8192 ] || fail "$requests requests of 64 bytes: the write ran to its end"
[ "$counts" = "01 " ] || fail "packet counts on the wire: $counts, expected only 01 (Write_N 64)"

[ "$failures" -eq 0 ] &&
  echo "gui flash cancel: all checks passed ($requests requests before Cancel; screenshots in $shots)"
exit $((failures > 0))
