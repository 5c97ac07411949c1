#!/usr/bin/env bash
# A save carried between the cartridge and the emulators: the backup of an
# official cartridge converted into each emulator's file and back into the
# same bytes, the refusals, Write Savegame refusing an emulator's file before
# it touches the cartridge, and identify on each file.
source "$(dirname "$0")/cli_common.sh"

cart="--cart official-16m"

# convert NAME STATUS ARGS...: save-convert alone, no linker.
convert() {
  local name=$1 expected=$2
  shift 2
  run_checked "$name" "$expected" "${on_system[@]}" "$cli" save-convert "$@"
}

cli save 0 $cart -- save-backup save.ngf
cli rom 0 $cart -- --no-report backup game.ngp

convert to_race 0 save.ngf race.ngf --to race
printf '%s\n' "Read 'save.ngf' as our save-game file: 2 blocks, 0x4000 bytes of save data." \
  "Wrote 'race.ngf' as RACE's save: 2 blocks, 0x4000 bytes of save data." \
  "RACE (libretro) looks for <save dir>/<rom>.ngf." | expect_stdout to_race

convert to_neopop 0 save.ngf game.flash --to neopop --rom game.ngp
expect_line to_neopop "Wrote 'game.flash' as NeoPop's and mednafen's save: 1 block, 0x4000 bytes of save data."
expect_line to_neopop "mednafen looks for game.flash in its sav/ folder (or game.<md5 of the ROM>.flash), its libretro port for <save dir>/game.flash, NeoPop for game.ngf."

convert to_raw 0 save.ngf game.sav --to raw --rom game.ngp
expect_line to_raw "ares looks for game.sav beside the ROM or in its save folder."
[ "$(stat -c %s game.sav)" -eq $((0x200000)) ] || fail "to_raw: game.sav is not a 16 Mbit image"

# Back into ours: the same bytes as the backup.
for from in race.ngf game.flash game.sav; do
  rom_args=()
  [ "$from" = race.ngf ] || rom_args=(--rom game.ngp)
  convert "back_${from%%.*}" 0 "$from" "back_${from}.ngf" --to vanterra "${rom_args[@]}"
  cmp -s save.ngf "back_${from}.ngf" || fail "back from $from: not the backup's bytes"
done

# Refusals: nothing written.
convert over_in 1 save.ngf save.ngf --to race
printf '%s\n' "'save.ngf' is a file the conversion reads: it is not written over." |
  expect_stdout over_in
convert no_rom 1 game.flash out.ngf --to vanterra
expect_line no_rom "Converting from NeoPop's and mednafen's save needs the game's ROM: give it with --rom BASE."
[ ! -e out.ngf ] || fail "no_rom: out.ngf written"
head -c 1000 /dev/zero >junk.bin
convert junk 1 junk.bin out.ngf --to race
[ ! -e out.ngf ] || fail "junk: out.ngf written"
run_checked usage 2 "${on_system[@]}" "$cli" save-convert save.ngf out.ngf
grep -qF "save-convert needs --to FORMAT" usage.err || fail "usage: $(cat usage.err)"

# Write Savegame refuses RACE's file from the file alone.
cli restore_race 1 $cart -- save-restore race.ngf
expect_line restore_race "restoreSaveGameToCart: 'race.ngf' is RACE's save, not a save-game of ours: convert it with vanterra-cli save-convert 'race.ngf' OUT.ngf --to vanterra"
expect_no_line restore_race "Writing a save-game"

run_checked id_race 0 "${on_system[@]}" "$cli" identify race.ngf
printf '%s\n' "'race.ngf' is RACE's save: 2 blocks, 0x4000 bytes of save data." \
  "Block 1: NGPCaddr=0x003F8000, chip 0, flash block 32, 0x2000 bytes" \
  "Block 2: NGPCaddr=0x003FA000, chip 0, flash block 33, 0x2000 bytes" | expect_stdout id_race
run_checked id_raw 0 "${on_system[@]}" "$cli" identify game.sav
expect_line id_raw "'game.sav' is ares's cartridge image: 2 blocks, 0x4000 bytes of save data."

finish
