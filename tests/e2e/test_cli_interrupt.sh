#!/usr/bin/env bash
# Ctrl-C (SIGINT, twice) in the middle of a backup and of a flash run: the
# operation stops at its next cancel test as with the Cancel button, its
# clean-up runs, the exchange under way is finished and the linker closed.
source "$(dirname "$0")/cli_common.sh"

# interrupted NAME STATUS READY_TEST [LAUNCHER OPTIONS...] -- [CLI ARGS...]
# Starts the run, waits (60 s at most) until READY_TEST succeeds, then sends
# SIGINT twice to the launcher, which hands it to the CLI.
interrupted() {
  local name=$1 expected=$2 ready=$3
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
  kill -INT "$pid"
  sleep 0.05
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ ! -s "$name.err" ] || fail "$name: stderr: $(cat "$name.err")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left $(ls "$TMPDIR") behind"
}

backup_under_way() { [ "$(stat -c %s int.ngp 2>/dev/null || echo 0)" -ge 16384 ]; }
interrupted backup 1 backup_under_way --cart official-4m --trace backup.trace -- backup int.ngp
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "4mbit cart detected." "ROM name: 'VANTERRA DEM'" "Backing up ROM to 'int.ngp'" \
    "Backup aborted. Deleting the backup file."
} | expect_stdout backup
[ ! -e int.ngp ] || fail "backup: the partial file is still there"
# The last read request got all of its 128 packets before the close.
last_read=$(grep -nE '^OUT 64 04( [0-9A-F]{2}){63}$' backup.trace | tail -n 1 | cut -d: -f1)
packets=$(tail -n +$((last_read + 1)) backup.trace | grep -c '^IN ')
[ "$packets" -eq 129 ] || fail "backup: $((packets - 1)) packets after the last read request, expected 128"
closed_with_led backup backup.trace

make_rom new.ngp "CLI TEST ROM"
flash_under_way() { grep -qxF "Flashing 'new.ngp'" flash.out; }
interrupted flash 1 flash_under_way --cart flash-4m --trace flash.trace --dump flash.dump -- flash new.ngp
{
  startup_lines 0x85 "VANTERRA DEM"
  rom_header_lines "CLI TEST ROM"
  sum_lines new.ngp
  printf '%s\n' "4mbit cart detected." "ROM name: 'VANTERRA DEM'" "" \
    "Turbo Mode ON for Solvane cartridge!" "" "Flashing 'new.ngp'" \
    "Flashing aborted. Cart status unknown."
} | expect_stdout flash
expect_no_line flash "Flashing done."
! cmp -s flash.dump new.ngp || fail "flash: the whole file reached the cartridge"
# The last write request was answered before the close.
tail -n 3 flash.trace | head -n 1 | grep -Eq '^IN  64 08 ' ||
  fail "flash: the close came before the last request's reply: $(tail -n 3 flash.trace | cut -c1-30)"
closed_with_led flash flash.trace

finish
