#!/usr/bin/env bash
# A reply the linker sends after the program's time-out (--late-reply: 2.5 s
# after its command): the exchange it belonged to fails, and the reply is taken
# off before the next request, so no later exchange reads it as its own: no
# made-up byte, chip code or result.
source "$(dirname "$0")/cli_common.sh"

# Command packets of a 4 Mbit official cartridge's start-up, counted from 1:
# get-version 1, chip 0's reset and autoselect writes 2 to 7, its
# manufacturer, device and protection reads 8 to 10, ..., the ROM name's
# twelve reads 24 to 35; the command's own requests follow, the LED last.
LATE_WRITE=5 LATE_MANUFACTURER=8 LATE_PEEK=36

# late NAME N [CLI ARGS...]: the CLI with the reply to command packet N late.
late() {
  local name=$1 n=$2
  shift 2
  cli "$name" 1 --cart official-4m --late-reply "$n" --trace "$name.trace" -- "$@"
  expect_line "$name" "Error: LIBUSB_ERROR_TIMEOUT"
  # The close's LED command gets its own result, not the late reply.
  grep -q "^build_brindle_led" "$name.out" && fail "$name: $(grep "^build_brindle_led" "$name.out")"
  closed_with_led "$name" "$name.trace"
}

cli peek_plain 0 --cart official-4m -- peek 0x10
byte_line=$(tail -n 1 peek_plain.out)
[[ $byte_line == "Byte at address 0x00000010 is "* ]] || fail "peek: no byte: $byte_line"

# The byte read's reply comes late: no byte is shown.
late peek_late "$LATE_PEEK" peek 0x10
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "" "Error: LIBUSB_ERROR_TIMEOUT" "Operation timed out."
} | expect_stdout peek_late

# The program's own trace holds what crossed the cable, the late reply it
# drained before the close among it, and notes the time-out and the drain.
cli peek_traced 1 --cart official-4m --late-reply "$LATE_PEEK" --trace peek_traced.linker -- \
  --trace peek_traced.trace peek 0x10
grep -v '^#' peek_traced.trace | sed -E 's/ @[0-9]+\.[0-9]{6}$//' |
  diff -u peek_traced.linker - >peek_traced.diff ||
  fail "peek_traced: the packets differ from the linker's: $(head -n 12 peek_traced.diff)"
grep -qE '^# reply failed: LIBUSB_ERROR_TIMEOUT @[0-9.]+$' peek_traced.trace ||
  fail "peek_traced: the time-out is not noted"
grep -qE '^# the replies above were left over from a failed exchange: drained @[0-9.]+$' \
  peek_traced.trace || fail "peek_traced: the drain is not noted"

# Detection with a late reply to an autoselect write or to the manufacturer
# read: it fails, and shows no chip code read from another request's reply.
for n in "$LATE_WRITE" "$LATE_MANUFACTURER"; do
  late "info_late_$n" "$n" info
  {
    linker_lines
    printf '%s\n' "" "Error: LIBUSB_ERROR_TIMEOUT" "Operation timed out." \
      "Cart detection failed: the linker did not answer every request."
  } | expect_stdout "info_late_$n"
done

# Runs one after another on the same linker, the first with the late reply:
# the later ones read the right byte and cartridge.
run_checked sequence 0 "$sim" --cart official-4m --late-reply "$LATE_PEEK" -- sh -c \
  '"$1" peek 0x10 >first.out; [ $? -eq 1 ] || exit 9; "$1" peek 0x10 && "$1" info' sh "$cli"
expect_line sequence "$byte_line"
! grep -qxF "$byte_line" first.out || fail "sequence: the first run showed a byte"
[ "$(grep -c "ManufID  = 0x98" sequence.out)" -eq 2 ] || fail "sequence: $(cat sequence.out)"
grep -q "^build_brindle_led\|get_read_reply" first.out sequence.out && fail "sequence: a stale reply was read"

# command_packets TRACE [OPCODE]: how many packets a run sent before the first
# of OPCODE, or in all; the number of the last of them. Before any flash write
# every packet is a command.
command_packets() {
  awk -v op="${2:-}" '/^OUT 64 / {
      if (op != "" && $3 == op) { print n; found = 1; exit }
      n++
    } END { if (!found) print n }' "$1"
}

# A late reply whose exchange the result does not rest on: the command's own
# last line and its status agree.
# The LED command as the linker is closed, after a backup that was done: 0,
# with a line saying the backup stands.
cli backup_plain 0 --cart official-4m --trace backup_plain.trace -- backup plain.ngp
led=$(command_packets backup_plain.trace)
cli backup_late_led 0 --cart official-4m --late-reply "$led" -- backup led.ngp
expect_line backup_late_led "Backup done. Wrote 524288 bytes."
[ "$(tail -n 1 backup_late_led.out)" = \
  "The linker did not answer as it was closed; the command had already succeeded." ] ||
  fail "backup_late_led: ends $(tail -n 1 backup_late_led.out)"
cmp -s plain.ngp led.ngp || fail "backup_late_led: the backup differs"

# The erase's last status poll, in a flash that then reads the cartridge back
# as the file: 0, with a line counting the failed transfer.
make_rom new.ngp "LATE FLASH  "
cli flash_plain 0 --cart flash-4m --trace flash_plain.trace -- flash new.ngp
poll=$(command_packets flash_plain.trace 07)
cli flash_late_poll 0 --cart flash-4m --late-reply "$poll" --dump flash_late.dump -- flash new.ngp
expect_line flash_late_poll "Error: LIBUSB_ERROR_TIMEOUT"
expect_line flash_late_poll "The cartridge now equals the file."
[ "$(tail -n 1 flash_late_poll.out)" = \
  "1 transfer failed on the way; the cartridge read back as it should." ] ||
  fail "flash_late_poll: ends $(tail -n 1 flash_late_poll.out)"
cmp -s flash_late.dump new.ngp || fail "flash_late_poll: the cartridge does not hold the file"

# The same in Write Savegame: the last packet before its first write request.
cli save_plain 0 --cart official-4m -- save-backup late.ngf
cli restore_plain 0 --cart official-4m --trace restore_plain.trace -- save-restore late.ngf
poll=$(command_packets restore_plain.trace 05)
cli restore_late 0 --cart official-4m --late-reply "$poll" -- save-restore late.ngf
expect_line restore_late "Error: LIBUSB_ERROR_TIMEOUT"
expect_line restore_late "Writing a save-game done."
[ "$(tail -n 1 restore_late.out)" = \
  "1 transfer failed on the way; the cartridge read back as it should." ] ||
  fail "restore_late: ends $(tail -n 1 restore_late.out)"

finish
