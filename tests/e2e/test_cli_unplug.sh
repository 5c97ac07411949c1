#!/usr/bin/env bash
# The linker leaves the bus in the middle of a backup and of a flash run:
# exit status 1, no "done" line, no backup file left behind.
source "$(dirname "$0")/cli_common.sh"

# Packet counts are fixed for a cartridge: start-up and detection take
# under 200, a 4 Mbit backup about 8,400 and a flash run about 10,800
# (its erase about 400 of them).
cli backup 1 --cart official-4m --unplug-after 3000 -- backup partial.ngp
{
  startup_lines 0x81 "VANTERRA DEM"
  echo "Backing up ROM to 'partial.ngp'"
  no_device_lines
  printf '%s\n' "Wut?! usb recv error.." "Backup aborted. Deleting the backup file."
} | expect_stdout backup
expect_no_line backup "Backup done. Wrote 524288 bytes."
[ ! -e partial.ngp ] || fail "backup: the partial file is still there"

make_rom new.ngp "CLI TEST ROM"
cli flash 1 --cart flash-4m --unplug-after 4000 --dump flash.dump -- flash new.ngp
{
  linker_lines
  rom_header_lines "CLI TEST ROM"
  sum_lines new.ngp
  cart_info_lines 0x85 "VANTERRA DEM"
  printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" "" "Flashing 'new.ngp'"
  no_device_lines
  echo "Flashing aborted. Cart status unknown."
  echo "To mend the cartridge, flash 'new.ngp' again: rewriting only the changed blocks is enough."
} | expect_stdout flash
expect_no_line flash "Flashing done."
! cmp -s flash.dump new.ngp || fail "flash: the whole file reached the cartridge"

finish
