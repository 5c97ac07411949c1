#!/usr/bin/env bash
# "Is my dump good?": a backup through the launcher judged against lists of
# known dumps made for the test (a match, a match apart from the save block),
# and identify on files, against those lists and the shipped ones (a same-ID
# mismatch, unknown), from the build tree and from an installed layout.
source "$(dirname "$0")/cli_common.sh"

cart="--cart official-4m"
name="VANTERRA DEM"

# dat_for FILE GAME: a list in the Logiqx format with one game of FILE's sums.
dat_for() {
  printf '<?xml version="1.0"?>\n<datafile>\n<game name="%s">' "$2"
  printf '<rom name="g.ngp" size="%s" crc="%s" sha1="%s"/>' \
    "$(stat -c %s "$1")" "$(crc32_of "$1")" "$(sha1sum "$1" | cut -d' ' -f1)"
  printf '</game>\n</datafile>\n'
}

# The cartridge's image, once, to make the lists from.
cli first 0 $cart -- backup first.ngp
dat_for first.ngp "Vanterra Demo (Test)" >exact.dat

cli backup 0 $cart -- --dat exact.dat backup cart.ngp
{
  startup_lines 0x81 "$name"
  printf '%s\n' "Backing up ROM to 'cart.ngp'" \
    "Backup done. Wrote 524288 bytes."
  cart_header_lines "$name"
  sum_lines cart.ngp
  echo "Known dumps: matches 'Vanterra Demo (Test)'."
  echo "Dump report written to 'cart.ngp.txt'."
} | expect_stdout backup

# A list made from the image with the save block as a cartridge never
# played has it: all 0xFF.
cp first.ngp fresh.ngp
head -c $SAVE_BYTES /dev/zero | tr '\0' '\377' |
  dd of=fresh.ngp bs=$SAVE_BYTES seek=$((SAVE_BLOCK / SAVE_BYTES)) conv=notrunc status=none
dat_for fresh.ngp "Vanterra Demo (Fresh)" >fresh.dat
cli played 0 $cart -- --dat fresh.dat backup played.ngp
expect_line played "Known dumps: matches 'Vanterra Demo (Fresh)' once the save blocks are blanked (a played cartridge, its code intact)."

# identify FILE: no linker; status 0 only for a known dump.
identify() {  # NAME STATUS CLI_ARGS...
  local name=$1 expected=$2
  shift 2
  run_checked "$name" "$expected" "${on_system[@]}" "$CLI_UNDER_TEST" "$@"
}
CLI_UNDER_TEST=$cli
identify id_exact 0 --dat exact.dat identify cart.ngp
{ cart_header_lines "$name"; sum_lines cart.ngp; echo "Known dumps: matches 'Vanterra Demo (Test)'."; } |
  expect_stdout id_exact
identify id_played 0 --dat fresh.dat identify cart.ngp
expect_line id_played "Known dumps: matches 'Vanterra Demo (Fresh)' once the save blocks are blanked (a played cartridge, its code intact)."
identify id_unknown 1 identify cart.ngp
expect_line id_unknown "Known dumps: not in the lists."
identify id_missing 1 identify missing.ngp
printf '%s\n' "Failed to read 'missing.ngp'" "Reason: No such file or directory." |
  expect_stdout id_missing

# A file that says it is game 0007, which the shipped lists know otherwise.
make_rom bad.ngp "BASEBALL STA"
put_byte bad.ngp $((0x20)) 7
identify id_mismatch 1 identify bad.ngp
{
  printf '%s\n' "Header: licence string ' LICENSED BY SNK CORPORATION'" \
    "Header: game ID NEOP0007, version 1, colour, title 'BASEBALL STA'"
  sum_lines bad.ngp
  printf '%s\n' "Known dumps: does not match NEOP0007 'Pocket Sports Series - Baseball Stars (Euro, Jpn)' (CRC32 4781ae84)." \
    "Known dumps: this may be a bad read; clean the contacts and read it again."
} | expect_stdout id_mismatch

# A list that is no plain file is refused at once, the library says nothing
# on stderr, and the other lists still count; after a backup as well.
mkdir list.dir
lists=(list.dir)
skip_on_windows "id_list.fifo, backup_fifo" "Windows has no FIFOs in its file system" ||
  { mkfifo list.fifo && lists+=(list.fifo); }
for list in "${lists[@]}"; do
  identify "id_$list" 0 --dat "$list" --dat exact.dat identify cart.ngp
  expect_line "id_$list" "Could not read the list of known dumps '$list'."
  expect_line "id_$list" "Known dumps: matches 'Vanterra Demo (Test)'."
done
if [ -p list.fifo ]; then
  cli backup_fifo 0 $cart -- --dat list.fifo backup fifo.ngp
  expect_line backup_fifo "Reason: it is a FIFO, not a regular file."
fi

# Installed: the program in PREFIX/bin finds PREFIX/share/vanterra/known-dumps.
mkdir -p prefix/bin prefix/share/vanterra
cp "$cli" prefix/bin/
cp -r "$build/known-dumps" prefix/share/vanterra/
CLI_UNDER_TEST=prefix/bin/$(basename "$cli")
identify id_installed 1 identify bad.ngp
expect_line id_installed "Known dumps: this may be a bad read; clean the contacts and read it again."
rm -r prefix/share
identify id_no_lists 1 identify bad.ngp
expect_line id_no_lists "Known dumps: no list to compare with."

finish
