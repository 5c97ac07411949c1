#!/usr/bin/env bash
# The command line's own packet trace, by --trace and by VANTERRA_TRACE: its
# header names the program, system, USB library, date and command line, its
# packets are those the launcher's linker saw, in order, and it ends with the
# result; a .gz name writes gzip. A trace that would be one of the command's
# files, or that cannot be created, is one log line, and the command runs.
source "$(dirname "$0")/cli_common.sh"

# packets TRACE: the packet lines without their times, no comment lines.
packets() {
  grep -v '^#' "$1" | sed -E 's/ @[0-9]+\.[0-9]{6}$//'
}

# same_packets NAME TRACE: TRACE holds what the linker saw, every line timed.
same_packets() {
  local timed
  timed=$(grep -v '^#' "$2" | grep -cvE ' @[0-9]+\.[0-9]{6}$')
  [ "$timed" -eq 0 ] || fail "$1: $timed packet lines without their time"
  packets "$2" | diff -u "$1.linker" - >"$1.packets.diff" ||
    fail "$1: the packets differ from the linker's: $(head -n 12 "$1.packets.diff")"
  [ -s "$1.linker" ] || fail "$1: the linker saw no packet"
}

# header NAME TRACE COMMAND: the opening comment lines.
header() {
  local libusb os
  if [ "$mode" = 0 ]; then
    libusb="# libusb: $(pkg-config --modversion libusb-1.0)"
  else
    libusb="# libusb: 1.0.0.0 (in-process stand-in)"
  fi
  head -n 5 "$2" >"$1.header"
  sed -n 1p "$1.header" | grep -qxF "# program: vanterra-cli v1.2 build 1001" ||
    fail "$1: program line: $(sed -n 1p "$1.header")"
  os=$(sed -n 2p "$1.header")
  if [ "$mode" = wine ]; then
    [[ $os =~ ^"# os: Windows "[0-9.]+" x86_64 (wine ".+")"$ ]] || fail "$1: os line: $os"
  else
    [[ $os == "# os: $(uname -srm)"* ]] || fail "$1: os line: $os"
  fi
  # The library's own version may carry more digits than pkg-config tells.
  [[ $(sed -n 3p "$1.header") == "$libusb"* ]] || fail "$1: libusb line: $(sed -n 3p "$1.header")"
  [[ $(sed -n 4p "$1.header") =~ ^"# date: "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$ ]] ||
    fail "$1: date line: $(sed -n 4p "$1.header")"
  sed -n 5p "$1.header" | grep -qxF "# command: $3" || fail "$1: command line: $(sed -n 5p "$1.header")"
}

# ends_with NAME TRACE RESULT
ends_with() {
  [ "$(tail -n 1 "$2")" = "# result: $3" ] || fail "$1: last line: $(tail -n 1 "$2")"
}

# --trace: a plain trace of info, its operation marked.
cli info 0 --cart official-4m --trace info.linker -- --trace info.trace info
header info info.trace "vanterra-cli --trace info.trace info"
same_packets info info.trace
grep -qE '^# operation: info @[0-9.]+$' info.trace || fail "info: no operation line"
grep -qE '^# outcome: done @[0-9.]+$' info.trace || fail "info: no outcome line"
ends_with info info.trace "exit 0 (success)"
expect_line info "Recording every packet in the trace 'info.trace'."

# VANTERRA_TRACE, gzip: a backup, whose bytes all cross in the trace.
export VANTERRA_TRACE=backup.trace.gz
cli backup 0 --cart official-4m --trace backup.linker -- backup game.ngp
unset VANTERRA_TRACE
gzip -t backup.trace.gz 2>/dev/null || fail "backup: not a whole gzip file"
gzip -dc backup.trace.gz >backup.trace
header backup backup.trace "vanterra-cli backup game.ngp"
same_packets backup backup.trace
ends_with backup backup.trace "exit 0 (success)"
[ "$(grep -c '^IN  64 ' backup.trace)" -ge $((ROM_BYTES / 64)) ] ||
  fail "backup: fewer data packets than the cartridge has"

# A failing run ends with its status.
cli peek_nothing 1 --cart official-4m --trace peek_nothing.linker -- --trace peek_nothing.trace peek 0x400000
ends_with peek_nothing peek_nothing.trace "exit 1 (failed or cancelled)"

# Never one of the command's files: the verify reads game.ngp untouched.
sum_before=$(sha1sum game.ngp)
cli refused 0 --cart official-4m --trace refused.linker -- --trace ./game.ngp verify game.ngp
expect_line refused "Trace not recorded: './game.ngp' is a file of the command itself."
grep -qE '^Verified [0-9]+ bytes in [0-9]+ seconds\.$' refused.out || fail "refused: no verify: $(cat refused.out)"
[ "$(sha1sum game.ngp)" = "$sum_before" ] || fail "refused: game.ngp changed"
cli refused_report 0 --cart official-4m -- --trace copy.ngp.txt backup copy.ngp
expect_line refused_report "Trace not recorded: 'copy.ngp.txt' is a file of the command itself."
grep -q '^CRC32: ' copy.ngp.txt || fail "refused_report: the dump report is not the backup's"

# A trace that cannot be created: the command runs all the same.
cli no_folder 0 --cart official-4m -- --trace missing/run.trace info
expect_line no_folder "Trace not recorded: couldn't create 'missing/run.trace': No such file or directory."
expect_line no_folder "4mbit cart detected."
if [ "$mode" != wine ] && [ "$(id -u)" -ne 0 ]; then
  mkdir locked && chmod 500 locked
  cli locked 0 --cart official-4m -- --trace locked/run.trace info
  expect_line locked "Trace not recorded: couldn't create 'locked/run.trace': Permission denied."
  expect_line locked "4mbit cart detected."
  chmod 700 locked
fi

finish
