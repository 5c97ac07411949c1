#!/usr/bin/env bash
# vanterra-cli flash --changed-only: on a cartridge that holds an earlier
# build, only the blocks that differ are written; a file the cartridge
# already holds writes nothing; the option belongs to flash alone.
source "$(dirname "$0")/cli_common.sh"

cart="--cart flash-4m"
name="CLI TEST ROM"
make_rom old.ngp "$name"

# flip FILE OFFSET: the byte there changed.
flip() {
  put_byte "$1" "$2" $(($(byte_at "$1" "$2") ^ 0x5A))
}

# Blocks 2 (64 KiB) and 9 (8 KiB) of the 11 change.
cp old.ngp new.ngp
flip new.ngp $((0x20005))
flip new.ngp $((0x7BFFF))

cli changed 0 $cart --rom old.ngp --dump changed.dump --trace changed.trace -- \
  --changed-only flash new.ngp
{
  linker_lines
  rom_header_lines "$name"
  sum_lines new.ngp
  cart_info_lines 0x85 "$name"
  printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" "" \
    "Reading 524288 bytes of the cartridge to compare with the file." \
    "2 of 11 blocks differ from the file." "Blocks to rewrite: chip 0 blocks 2, 9." \
    "Flashing 'new.ngp'" "Rewrote 2 blocks (73728 bytes)." \
    "Reading back 73728 bytes to compare with the file." "Flashing done." \
    "The cartridge now equals the file."
} | expect_stdout changed
cmp -s changed.dump new.ngp || fail "changed: the cartridge does not hold the file"
write_commands changed.trace >changed.commands
[ "$(wc -l <changed.commands)" -eq 144 ] ||
  fail "changed: $(wc -l <changed.commands) write requests, expected 144 (two blocks)"

cli same 0 $cart --rom new.ngp --dump same.dump --trace same.trace -- --changed-only flash new.ngp
expect_line same "0 of 11 blocks differ from the file."
expect_line same "The cartridge already equals the file."
expect_no_line same "Flashing done."
[ -z "$(write_commands same.trace)" ] || fail "same: write requests reached the linker"
cmp -s same.dump new.ngp || fail "same: the cartridge changed"

for command in "verify new.ngp" "backup copy.ngp" info; do
  # shellcheck disable=SC2086 # the command and its file are two words
  cli "usage_${command%% *}" 2 $cart --trace usage.trace -- --changed-only $command
  [ "$(head -n 1 "usage_${command%% *}.err")" = "vanterra-cli: --changed-only applies to flash only" ] ||
    fail "usage_${command%% *}: stderr: $(head -n 1 "usage_${command%% *}.err")"
  [ ! -s usage.trace ] || fail "usage_${command%% *}: the linker was used"
done

run_checked help 0 "${on_system[@]}" "$cli" --help
grep -qF -- "--changed-only" help.out || fail "help does not mention --changed-only"

finish
