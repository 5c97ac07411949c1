#!/usr/bin/env bash
# vanterra-cli on a 4 Mbit official cartridge (protected except block 6):
# every command, its log lines, exit status, files and the cartridge after.
source "$(dirname "$0")/cli_common.sh"

cart="--cart official-4m"
name="VANTERRA DEM"

cli info 0 $cart -- info
{ startup_lines 0x81 "$name"; cart_header_lines "$name"; } | expect_stdout info

cli protect 0 $cart -- protect
# The report's size and name come after the map, as detection reads them.
{
  linker_lines
  chip_id_lines 0x81
  cat <<'EOF'
Chip #0 block protection:
 Block 00 (0x000000) Protected
 Block 01 (0x010000) Protected
 Block 02 (0x020000) Protected
 Block 03 (0x030000) Protected
 Block 04 (0x040000) Protected
 Block 05 (0x050000) Protected
 Block 06 (0x060000) Unprotected
 Block 07 (0x070000) Protected
 Block 08 (0x078000) Protected
 Block 09 (0x07A000) Protected
 Block 10 (0x07C000) Protected
EOF
  printf '%s\n' "4mbit cart detected." "ROM name: '$name'"
} | expect_stdout protect

cli backup 0 $cart --dump cart.dump -- backup cart.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Backing up ROM to 'cart.ngp'" "Backup done. Wrote 524288 bytes."
  cart_header_lines "$name"
  sum_lines cart.ngp
  echo "Known dumps: not in the lists."
  echo "Dump report written to 'cart.ngp.txt'."
} | expect_stdout backup
cmp -s cart.ngp cart.dump || fail "backup: the file is not the cartridge"
# The dump report beside it: the cartridge, the file's sums, the run.
for field in "Chip 0: manufacturer 0x98, device 0xAB, factory protection 0x81, 4 Mbit" \
  "ROM name: '$name'" "File: cart.ngp" "File size: 524288 bytes" \
  "CRC32: $(crc32_of cart.ngp)" "MD5: $(md5sum <cart.ngp | cut -d' ' -f1)" \
  "SHA-1: $(sha1sum <cart.ngp | cut -d' ' -f1)" "SHA-256: $(sha256sum <cart.ngp | cut -d' ' -f1)" \
  "Known dumps: not in the lists" "Read passes: 1"; do
  grep -qxF -- "$field" cart.ngp.txt || fail "backup: no '$field' in the report: $(cat cart.ngp.txt)"
done
grep -qE '^Backup: 524288 bytes in [0-9]+:[0-9]{2} \([0-9.]+ [KM]iB/s\)\.$' backup.out ||
  fail "backup: no rate line in: $(cat backup.out)"
cli backup_bare 0 $cart -- backup --no-report bare.ngp
[ -f bare.ngp ] && [ ! -e bare.ngp.txt ] || fail "backup --no-report: $(ls bare.ngp*)"

# Over an older file, under a name outside ASCII: the older file is replaced
# whole and no temporary file stays.
printf 'older file' >"spiel é.ngp"
cli backup_over 0 $cart -- backup "spiel é.ngp"
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Backing up ROM to 'spiel é.ngp'" "Backup done. Wrote 524288 bytes." \
    "Replaced the older file 'spiel é.ngp'."
  cart_header_lines "$name"
  sum_lines "spiel é.ngp"
  echo "Known dumps: not in the lists."
  echo "Dump report written to 'spiel é.ngp.txt'."
} | expect_stdout backup_over
cmp -s "spiel é.ngp" cart.dump || fail "backup_over: the file is not the cartridge"
[ "$(ls | grep -c '^spiel')" -eq 2 ] || fail "backup_over: more than the file and its report: $(ls)"

# Read twice: a cartridge that reads the same both times gives the same file.
cli backup_twice 0 $cart -- backup --passes 2 twice.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Backing up ROM to 'twice.ngp'" \
    "Reading the cartridge again to compare (read 2 of 2)." "Backup done. Wrote 524288 bytes." \
    "All 2 reads of the cartridge were the same."
  cart_header_lines "$name"
  sum_lines twice.ngp
  echo "Known dumps: not in the lists."
  echo "Dump report written to 'twice.ngp.txt'."
} | expect_stdout backup_twice
cmp -s twice.ngp cart.dump || fail "backup --passes 2: the file is not the cartridge"

# Into a folder that is not there: the file and the system's reason.
cli backup_no_folder 1 $cart -- backup missing/cart.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Can't open file!" "Could not create 'missing/cart.ngp'." \
    "Reason: No such file or directory."
} | expect_stdout backup_no_folder

cli verify 0 $cart -- verify cart.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Verifying 'cart.ngp'" "Verified 524288 bytes in N seconds."
  sum_lines cart.ngp
} | expect_stdout verify

# One byte of a protected block differs: verification fails at once.
cart_byte=$(byte_at cart.ngp $((0x100)))
file_byte=$((cart_byte ^ 0xFF))
cp cart.ngp bad.ngp
put_byte bad.ngp $((0x100)) "$file_byte"
cli verify_bad 1 $cart -- verify bad.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Verifying 'bad.ngp'" \
    "$(printf 'Mismatch at 0x000100: file=0x%02X cart=0x%02X' "$file_byte" "$cart_byte")" \
    "Verification failed in chip 0, block 0." "Compared 0 bytes in N seconds."
  sum_lines bad.ngp
} | expect_stdout verify_bad

# Only the save block differs: noted, verified, and told apart by the status.
save_byte=$(byte_at cart.ngp $((SAVE_BLOCK + 0x10)))
cp cart.ngp save_differs.ngp
put_byte save_differs.ngp $((SAVE_BLOCK + 0x10)) $((save_byte ^ 0xFF))
cli verify_save 3 $cart -- verify save_differs.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Verifying 'save_differs.ngp'" "Unprotected blocks differed," \
    " but protected blocks verified good." "This may be due to changes in savegame data." \
    "Verified 524288 bytes in N seconds."
  sum_lines save_differs.ngp
} | expect_stdout verify_save

# A game cartridge cannot be flashed: refused before the erase, so the save
# block keeps its data too.
make_rom new.ngp "CLI TEST ROM"
cli flash 1 $cart --dump flash.dump -- flash new.ngp
{
  linker_lines
  rom_header_lines "CLI TEST ROM"
  sum_lines new.ngp
  cart_info_lines 0x81 "$name"
  printf '%s\n' "" "Flashing refused: the cartridge's blocks are protected (chip 0, block 0)." \
    "This is not a flash cartridge. Nothing was erased." ""
} | expect_stdout flash
cmp -s flash.dump cart.ngp || fail "flash: the refused cartridge changed"

cli save_backup 0 $cart -- save-backup save.ngf
{
  startup_lines 0x81 "$name"
  printf '%s\n' "version=0x53 blocks=0x1 len=0x10010" "Save-game backup done."
} | expect_stdout save_backup
[ "$(stat -c %s save.ngf 2>/dev/null)" = $((SAVE_BYTES + 32)) ] ||
  fail "save-backup: save.ngf is not headers plus one 64 KiB block"
same_bytes "save-backup: the block's bytes are not the cartridge's" save.ngf 32 cart.ngp $SAVE_BLOCK $SAVE_BYTES

# Into a cartridge holding another game: the save block changes, nothing else.
make_rom other.ngp "OTHER GAME  "
cli save_restore 0 $cart --rom other.ngp --dump restore.dump -- save-restore save.ngf
{
  startup_lines 0x81 "OTHER GAME  "
  printf '%s\n' "" "Turbo Mode OFF for non-Solvane cartridge!" ""
  safety_copy_line OTHER_GAME
  printf '%s\n' "Writing a save-game" "Reading back 0x10000 bytes to compare with the file." \
    "Writing a save-game done." "Wrote 0x10000 bytes in N seconds."
} | expect_stdout save_restore
# The safety copy holds the save block the restore replaced, in a private folder.
copy=$(ls "$COPIES"/OTHER_GAME-*.ngf 2>/dev/null | head -n 1)
[ -n "$copy" ] && [ "$(stat -c %s "$copy")" -eq $((32 + SAVE_BYTES)) ] ||
  fail "save-restore: no safety copy of one 64 KiB block in $COPIES"
[ -z "$copy" ] || same_bytes "save-restore: the safety copy is not the replaced block" \
  "$copy" 32 other.ngp $SAVE_BLOCK $SAVE_BYTES
skip_on_windows copies_private "Windows has no POSIX modes; the folder has its parent's permissions" ||
  [ "$(stat -c %a "$COPIES")" = 700 ] || fail "save-restore: $COPIES is not private"
same_bytes "save-restore: the save block is not the file's" restore.dump $SAVE_BLOCK cart.ngp $SAVE_BLOCK $SAVE_BYTES
same_bytes "save-restore: bytes before the save block changed" restore.dump 0 other.ngp 0 $SAVE_BLOCK
same_bytes "save-restore: bytes after the save block changed" \
  restore.dump $((SAVE_BLOCK + SAVE_BYTES)) other.ngp $((SAVE_BLOCK + SAVE_BYTES)) $ROM_BYTES

# A program the chip reports done but does not keep: the read-back finds the
# byte, names the safety copy, and the restore fails.
lost=$((SAVE_BLOCK + 0x10))
file_byte=$(byte_at save.ngf $((32 + 0x10)))
[ "$file_byte" -ne 255 ] || fail "save-restore: the save's byte at $lost is erased, nothing to lose"
cli save_restore_lost 1 $cart --rom other.ngp --fail-programs "1@$lost" -- save-restore save.ngf
{
  startup_lines 0x81 "OTHER GAME  "
  printf '%s\n' "" "Turbo Mode OFF for non-Solvane cartridge!" ""
  safety_copy_line OTHER_GAME
  printf '%s\n' "Writing a save-game" "Reading back 0x10000 bytes to compare with the file." \
    "$(printf 'Read back differs at address 0x%06X: file 0x%02X, cartridge 0xFF.' $lost "$file_byte")" \
    "Writing a save-game failed: the cartridge does not hold the file." \
    "The save data from before are in the safety copy '$(safety_copy_shown OTHER_GAME)'."
} | expect_stdout save_restore_lost

cli peek 0 $cart -- peek 0x24
{ startup_lines 0x81 "$name"; echo "Byte at address 0x00000024 is 0x56 'V'"; } | expect_stdout peek
cli peek_invalid 1 $cart -- peek 0x400000
{ startup_lines 0x81 "$name"; echo "Invalid address 0x400000"; } | expect_stdout peek_invalid

# One bare bus cycle programs nothing.
cli poke 0 $cart --dump poke.dump -- poke 0x60000 0x12
{ startup_lines 0x81 "$name"; echo "Writing 0x12 '.' to address 0x00060000"; } | expect_stdout poke
cmp -s poke.dump cart.ngp || fail "poke: the cartridge changed"

finish
