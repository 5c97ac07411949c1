#!/usr/bin/env bash
# Ctrl-C (SIGINT, twice) in the middle of a backup, a flash run, a save-game
# backup and a save-game restore, and Ctrl-C or SIGTERM while a flash run
# detects the cartridge: the operation stops at its next cancel test
# as with the Cancel button, its clean-up runs, the exchange under way is
# finished and the linker closed.
source "$(dirname "$0")/cli_common.sh"

# [SIGNAL=TERM] interrupted NAME STATUS READY_TEST [LAUNCHER OPTIONS...] -- [CLI ARGS...]
# Starts the run, waits (60 s at most) until READY_TEST succeeds, then sends
# SIGINT (or SIGNAL) twice to the launcher, which hands it to the CLI.
interrupted() {
  local name=$1 expected=$2 ready=$3 signal=${SIGNAL:-INT}
  shift 3
  local launcher=()
  while [ "$1" != "--" ]; do
    launcher+=("$1")
    shift
  done
  shift
  timeout 120 "$sim" "${launcher[@]}" -- "$cli" "$@" >"$name.out" 2>"$name.err" &
  local pid=$!
  for _ in $(seq 600); do
    $ready && break
    sleep 0.1
  done
  $ready || fail "$name: never got ready"
  kill -"$signal" "$pid"
  sleep 0.05
  kill -"$signal" "$pid" 2>/dev/null
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ ! -s "$name.err" ] || fail "$name: stderr: $(cat "$name.err")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left $(ls "$TMPDIR") behind"
}

# count_in TRACE OPCODE: command packets of that opcode sent so far.
count_in() {
  local n
  n=$(grep -c "^OUT 64 $2 " "$1" 2>/dev/null)
  echo "${n:-0}"
}

backup_under_way() { [ "$(count_in backup.trace 04)" -ge 3 ]; }
# Each packet takes the linker 200 us, so that the run is still going when the
# signal comes (a 4 Mbit backup moves 8,400 packets).
interrupted backup 1 backup_under_way --cart official-4m --packet-delay 200 --trace backup.trace -- backup int.ngp
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "Backing up ROM to 'int.ngp'" "Backup aborted. Deleting the backup file."
} | expect_stdout backup
[ -z "$(ls int.ngp* 2>/dev/null)" ] || fail "backup: the partial file is still there: $(ls)"
# The last read request got all of its 128 packets before the close.
last_read=$(grep -nE '^OUT 64 04( [0-9A-F]{2}){63}$' backup.trace | tail -n 1 | cut -d: -f1)
packets=$(tail -n +$((last_read + 1)) backup.trace | grep -c '^IN ')
[ "$packets" -eq 129 ] || fail "backup: $((packets - 1)) packets after the last read request, expected 128"
closed_with_led backup backup.trace

make_rom new.ngp "CLI TEST ROM"
flash_under_way() { grep -qxF "Flashing 'new.ngp'" flash.out; }
interrupted flash 1 flash_under_way --cart flash-4m --packet-delay 200 --trace flash.trace --dump flash.dump -- flash new.ngp
{
  linker_lines
  rom_header_lines "CLI TEST ROM"
  sum_lines new.ngp
  cart_info_lines 0x85 "VANTERRA DEM"
  printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" "" "Flashing 'new.ngp'" \
    "Flashing aborted. Cart status unknown."
} | expect_stdout flash
expect_no_line flash "Flashing done."
! cmp -s flash.dump new.ngp || fail "flash: the whole file reached the cartridge"
# The last write request was answered before the close.
tail -n 3 flash.trace | head -n 1 | grep -Eq '^IN  64 08 ' ||
  fail "flash: the close came before the last request's reply: $(tail -n 3 flash.trace | cut -c1-30)"
closed_with_led flash flash.trace

# Stopped while the cartridge is being detected (20 ms a packet makes that
# take seconds): the cancel is seen before the erase, and the cartridge keeps
# every byte.
make_rom old.ngp "OLD CART ROM"
detecting() { grep -qF "SHA-1 of 'new.ngp'" "$1.out"; }
for signal in INT TERM; do
  name=detect_$signal
  SIGNAL=$signal interrupted "$name" 1 "detecting $name" --cart flash-4m --rom old.ngp \
    --packet-delay 20000 --trace "$name.trace" --dump "$name.dump" -- flash new.ngp
  {
    linker_lines
    rom_header_lines "CLI TEST ROM"
    sum_lines new.ngp
    cart_info_lines 0x85 "OLD CART ROM"
    printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" "" \
      "" "Flashing cancelled before the erase. Nothing was erased." ""
  } | expect_stdout "$name"
  cmp -s "$name.dump" old.ngp || fail "$name: the cartridge changed"
  closed_with_led "$name" "$name.trace"
done

# Save-game backup over an older file: stopped inside its one 64 KiB block,
# it leaves the older file as it was and no file of its own.
printf 'older save' >old.ngf
save_backup_under_way() { [ "$(count_in save_backup.trace 04)" -ge 64 ]; }
interrupted save_backup 1 save_backup_under_way --cart official-4m --trace save_backup.trace -- \
  save-backup old.ngf
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "version=0x53 blocks=0x1 len=0x10010" "Save-game backup cancelled."
} | expect_stdout save_backup
[ "$(cat old.ngf)" = "older save" ] || fail "save-backup: the older file changed"
[ -z "$(ls old.ngf.* 2>/dev/null)" ] || fail "save-backup: a temporary file stayed: $(ls)"
reads=$(count_in save_backup.trace 04)
[ "$reads" -lt 1024 ] || fail "save-backup: all $reads reads were made"
closed_with_led save_backup save_backup.trace

# Save-game restore stopped between two write requests: it says the save data
# on the cartridge are incomplete.
cli make_save 0 --cart official-4m -- save-backup full.ngf
save_restore_under_way() { [ "$(count_in save_restore.trace 05)" -ge 64 ]; }
interrupted save_restore 1 save_restore_under_way --cart official-4m --trace save_restore.trace -- \
  save-restore full.ngf
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "" "Turbo Mode OFF for non-Solvane cartridge!" ""
  safety_copy_line VANTERRA_DEM
  printf '%s\n' "Writing a save-game" "Writing a save-game cancelled." \
    "The save data on the cartridge are incomplete."
} | expect_stdout save_restore
writes=$(count_in save_restore.trace 05)
[ "$writes" -lt 2048 ] || fail "save-restore: all $writes requests were made"
closed_with_led save_restore save_restore.trace

finish
