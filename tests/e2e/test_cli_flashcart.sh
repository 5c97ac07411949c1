#!/usr/bin/env bash
# vanterra-cli on a 4 Mbit flash cartridge of the makers' own (all blocks
# unprotected): every command, its log lines, exit status, files, the
# cartridge after, and the write settings reaching the linker.
source "$(dirname "$0")/cli_common.sh"

cart="--cart flash-4m"
generated="VANTERRA DEM"
name="CLI TEST ROM"
make_rom new.ngp "$name"

cli info 0 $cart --dump fresh.dump -- info
{ startup_lines 0x85 "$generated"; cart_header_lines "$generated"; } | expect_stdout info

cli protect 0 $cart -- protect
{
  linker_lines
  chip_id_lines 0x85
  echo "Chip #0 block protection:"
  for block in 0 1 2 3 4 5 6; do
    printf ' Block %02d (0x%06X) Unprotected\n' "$block" $((block * 0x10000))
  done
  printf ' Block %02d (0x%06X) Unprotected\n' 7 0x70000 8 0x78000 9 0x7A000 10 0x7C000
  printf '%s\n' "4mbit cart detected." "ROM name: '$generated'"
} | expect_stdout protect

flash_lines() {  # the log of a flash run after the linker lines; $1: the Turbo Mode notice or ""
  rom_header_lines "$name"
  sum_lines new.ngp
  cart_info_lines 0x85 "$generated"
  [ -z "$1" ] || printf '%s\n' "" "$1" ""
  printf '%s\n' "Flashing 'new.ngp'" "Wrote 524288 bytes in N seconds" \
    "Reading back 524288 bytes to compare with the file." "Flashing done." \
    "The cartridge now equals the file."
}

# Default settings: Turbo Mode on for this cartridge, 512 bytes per request.
cli flash 0 $cart --dump flash.dump --trace flash.trace -- flash new.ngp
{ linker_lines; flash_lines "Turbo Mode ON for Solvane cartridge!"; } |
  expect_stdout flash
cmp -s flash.dump new.ngp || fail "flash: the cartridge does not hold the file"
write_commands flash.trace >flash.commands
[ "$(wc -l <flash.commands)" -eq 1024 ] || fail "flash: $(wc -l <flash.commands) write requests, expected 1024"
! grep -Evq '^OUT 64 07( [0-9A-F]{2}){5} 08 00 01( 00){55}$' flash.commands ||
  fail "flash: a request not of 8 packets with the Turbo flag set"

# Two programs at 0x12345 that the chip reports done but does not keep: the
# read-back names the first lost byte and the run fails. With --no-verify the
# same loss goes unnoticed, as it would without the read-back.
lost=$(byte_at new.ngp $((0x12345)))
if [ "$lost" -eq 255 ]; then
  lost=0
  put_byte new.ngp $((0x12345)) "$lost"
fi
cli silent 1 $cart --fail-programs 2@0x12345 --dump silent.dump -- flash new.ngp
{
  linker_lines
  flash_lines "Turbo Mode ON for Solvane cartridge!" | head -n -2
  printf '%s\n' "$(printf 'Read back differs at address 0x012345: file 0x%02X, cartridge 0xFF.' "$lost")" \
    "Flashing failed: the cartridge does not hold the file."
} | expect_stdout silent
cli silent_unread 0 $cart --fail-programs 2@0x12345 --dump unread.dump -- --no-verify flash new.ngp
expect_line silent_unread "Flashing done."
expect_line silent_unread "Not read back: the cartridge was not compared with the file."
[ "$(byte_at unread.dump $((0x12345)))" -eq 255 ] ||
  fail "silent_unread: the byte the chip did not keep is not erased"

# The settings from the command line: no notice, 1024 bytes per request,
# the Turbo flag clear.
cli flash_options 0 $cart --dump options.dump --trace options.trace -- \
  --turbo off --write-n 1024 flash new.ngp
{ linker_lines; flash_lines ""; } | expect_stdout flash_options
cmp -s options.dump new.ngp || fail "flash_options: the cartridge does not hold the file"
write_commands options.trace >options.commands
[ "$(wc -l <options.commands)" -eq 512 ] || fail "flash_options: $(wc -l <options.commands) write requests, expected 512"
! grep -Evq '^OUT 64 07( [0-9A-F]{2}){5} 10 00 00( 00){55}$' options.commands ||
  fail "flash_options: a request not of 16 packets with the Turbo flag clear"

# A file without a licence string: refused, the cartridge untouched; with
# --force it is flashed.
cp new.ngp bare.ngp
printf 'X' | dd of=bare.ngp conv=notrunc status=none
cli unlicensed 1 $cart --dump unlicensed.dump --trace unlicensed.trace -- flash bare.ngp
{
  linker_lines
  printf '%s\n' "Header: no licence string (a console will not start this ROM)" \
    "Header: game ID NEOP0042, version 1, colour, title '$name'"
  sum_lines bare.ngp
  printf '%s\n' "" "Flashing refused: the ROM has no licence string. Nothing was erased." ""
} | expect_stdout unlicensed
cmp -s unlicensed.dump fresh.dump || fail "unlicensed: the cartridge changed"
[ -z "$(write_commands unlicensed.trace)" ] || fail "unlicensed: write requests reached the linker"
cli forced 0 $cart --dump forced.dump -- --force flash bare.ngp
expect_line forced "Flashing done."
cmp -s forced.dump bare.ngp || fail "forced: the cartridge does not hold the file"

# A file one byte longer than the cartridge: the cartridge takes its first
# 524288 bytes, but the run fails and says what was left out.
cp new.ngp longer.ngp
printf 'Z' >>longer.ngp
cli longer 1 $cart --dump longer.dump -- flash longer.ngp
{
  linker_lines
  rom_header_lines "$name"
  sum_lines longer.ngp
  cart_info_lines 0x85 "$generated"
  printf '%s\n' "Warning! ROM size of 524289 bytes is" "larger than the flash size of 524288 bytes." \
    "" "Turbo Mode ON for Solvane cartridge!" "" "Flashing 'longer.ngp'" \
    "Wrote 524288 bytes in N seconds" "Reading back 524288 bytes to compare with the file." \
    "Wrote and checked 524288 bytes; the last byte of the file was not written: the cartridge is smaller."
} | expect_stdout longer
cmp -s longer.dump new.ngp || fail "longer: the cartridge does not hold the file's first part"

cli backup 0 $cart --rom new.ngp -- backup copy.ngp
{
  startup_lines 0x85 "$name"
  printf '%s\n' "Backing up ROM to 'copy.ngp'" "Backup done. Wrote 524288 bytes."
  rom_header_lines "$name"
  sum_lines copy.ngp
  echo "Known dumps: not in the lists."
  echo "Dump report written to 'copy.ngp.txt'."
} | expect_stdout backup
cmp -s copy.ngp new.ngp || fail "backup: the file is not the cartridge"

cli verify 0 $cart --rom new.ngp -- verify new.ngp
{
  startup_lines 0x85 "$name"
  printf '%s\n' "Verifying 'new.ngp'" "Verified 524288 bytes in N seconds."
  sum_lines new.ngp
} | expect_stdout verify

# Nothing is protected here, so a difference in block 6 is a mismatch, not
# save data.
cart_byte=$(byte_at new.ngp $((0x60000)))
file_byte=$((cart_byte ^ 0xFF))
cp new.ngp other.ngp
put_byte other.ngp $((0x60000)) "$file_byte"
cli verify_other 1 $cart --rom new.ngp -- verify other.ngp
{
  startup_lines 0x85 "$name"
  printf '%s\n' "Verifying 'other.ngp'" \
    "$(printf 'Mismatch at 0x060000: file=0x%02X cart=0x%02X' "$file_byte" "$cart_byte")" \
    "Verification failed in chip 0, block 6." "Compared 393216 bytes in N seconds."
  sum_lines other.ngp
} | expect_stdout verify_other

# A file that goes on past the cartridge's end: the part compared is
# "Verified", as in the GUI, but the cartridge is not the file.
cat new.ngp new.ngp >larger.ngp
cli verify_larger 1 $cart --rom new.ngp -- verify larger.ngp
{
  startup_lines 0x85 "$name"
  printf '%s\n' "Warning! ROM size of 1048576 bytes is" \
    " is larger than the flash size of 524288 bytes." \
    "Verifying 'larger.ngp'" "Verified 524288 bytes in N seconds."
  sum_lines larger.ngp
  echo "The file is larger than the cartridge: they are not equal."
} | expect_stdout verify_larger

cli save_backup 1 $cart -- save-backup refused.ngf
{
  startup_lines 0x85 "$generated"
  printf '%s\n' "" "Can't backup savegame from flash cart!" "  Back up entire game instead!" ""
} | expect_stdout save_backup
[ ! -e refused.ngf ] || fail "save-backup: a refused backup left a file"

# A save-game from an official cartridge written into the flash cartridge.
cli official_save 0 --cart official-4m -- save-backup save.ngf
cli save_restore 0 $cart --rom new.ngp --dump restore.dump -- save-restore save.ngf
{
  startup_lines 0x85 "$name"
  printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" ""
  safety_copy_line CLI_TEST_ROM
  printf '%s\n' "Writing a save-game" "Reading back 0x10000 bytes to compare with the file." \
    "Writing a save-game done." "Wrote 0x10000 bytes in N seconds."
} | expect_stdout save_restore
same_bytes "save-restore: the save block is not the file's" restore.dump $SAVE_BLOCK save.ngf 32 $SAVE_BYTES
same_bytes "save-restore: bytes before the save block changed" restore.dump 0 new.ngp 0 $SAVE_BLOCK
same_bytes "save-restore: bytes after the save block changed" \
  restore.dump $((SAVE_BLOCK + SAVE_BYTES)) new.ngp $((SAVE_BLOCK + SAVE_BYTES)) $ROM_BYTES

# A FIFO with no writer is refused at once (opening it the usual way would
# wait for ever), and the cartridge stays as it was.
skip_on_windows "fifo_*" "Windows has no FIFOs in its file system" || {
  mkfifo pipe.ngp
  for command in flash verify save-restore; do
    cli "fifo_$command" 1 $cart --rom new.ngp --dump "fifo_$command.dump" -- "$command" pipe.ngp
    expect_line "fifo_$command" "Reason: it is a FIFO, not a regular file."
    cmp -s "fifo_$command.dump" new.ngp || fail "fifo_$command: the cartridge changed"
  done
}

cli peek 0 $cart --rom new.ngp -- peek 36
{ startup_lines 0x85 "$name"; echo "Byte at address 0x00000024 is 0x43 'C'"; } | expect_stdout peek

# The reset command as one bus cycle: the contents stay.
cli poke 0 $cart --rom new.ngp --dump poke.dump -- poke 0x5555 0xF0
{ startup_lines 0x85 "$name"; echo "Writing 0xf0 '.' to address 0x00005555"; } | expect_stdout poke
cmp -s poke.dump new.ngp || fail "poke: the cartridge changed"

# A file the cartridge holds, shorter than it (1 MiB on 2 x 16 Mbit): verify
# passes, with a line on what lies beyond.
head -c 1048576 /dev/urandom >short.ngp
cli verify_short 0 --cart flash-2x16m --rom short.ngp -- verify short.ngp
expect_line verify_short "No differences found, but cart was larger than file"
expect_line verify_short \
  "The cartridge's last 3145728 bytes, past the file's end, were not compared."

finish
