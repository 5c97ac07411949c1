#!/usr/bin/env bash
# Ctrl-C (SIGINT, twice) and a hang-up (SIGHUP: the terminal closed) in the
# middle of a backup, a flash run, a save-game backup and a save-game restore,
# Ctrl-C or SIGTERM while a flash run detects the cartridge, and Ctrl-C while
# --wait waits for the linker: the operation
# stops at its next cancel test as with the Cancel button, its
# clean-up runs, the exchange under way is finished and the linker closed. The
# run ends as a shell reports a command the signal ended (128 + its number):
# 130 after Ctrl-C, 143 after SIGTERM, 129 after a hang-up.
source "$(dirname "$0")/cli_common.sh"

# interrupted NAME SIGNAL STATUS READY_TEST [LAUNCHER OPTIONS...] -- [CLI ARGS...]
# Starts the run, waits (60 s at most) until READY_TEST succeeds, then sends
# SIGNAL twice to the launcher, which hands it to the CLI (the twin is the CLI).
interrupted() {
  local name=$1 signal=$2 expected=$3 ready=$4
  shift 4
  cli_command "$@"
  timeout 120 "${cli_run[@]}" >"$name.out" 2>"$name.err" &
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
  fold_line_ends "$name"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ ! -s "$name.err" ] || fail "$name: stderr: $(cat "$name.err")"
  [ -z "$(ls -A "$private_tmp")" ] || fail "$name: left $(ls "$private_tmp") behind"
}

# count_in TRACE OPCODE: command packets of that opcode sent so far.
count_in() {
  local n
  n=$(grep -c "^OUT 64 $2 " "$1" 2>/dev/null)
  echo "${n:-0}"
}

# Windows has Ctrl-C, which wine makes of SIGINT, but neither of these: wine
# ends the program at once, as Windows' TerminateProcess would.
NO_SIGTERM="Windows has no SIGTERM"
NO_HANG_UP="Windows has no SIGHUP; a closed console is an event wine cannot send"

# Each case below runs as NAME_SIGNAL: its READY_TEST reads $run.trace or
# $run.out of the run under way.
run=

# backup_case SIGNAL STATUS
# Each packet takes the linker 200 us, so that the run is still going when the
# signal comes (a 4 Mbit backup moves 8,400 packets).
backup_under_way() { [ "$(count_in "$run.trace" 04)" -ge 3 ]; }
backup_case() {
  run=backup_$1
  interrupted "$run" "$1" "$2" backup_under_way --cart official-4m --packet-delay 200 \
    --trace "$run.trace" -- backup "$run.ngp"
  {
    startup_lines 0x81 "VANTERRA DEM"
    printf '%s\n' "Backing up ROM to '$run.ngp'" "Backup aborted. Deleting the backup file."
  } | expect_stdout "$run"
  [ -z "$(ls "$run".ngp* 2>/dev/null)" ] || fail "$run: the partial file is still there: $(ls)"
  # The last read request got all of its 128 packets before the close.
  local last_read packets
  last_read=$(grep -nE '^OUT 64 04( [0-9A-F]{2}){63}$' "$run.trace" | tail -n 1 | cut -d: -f1)
  packets=$(tail -n +$((last_read + 1)) "$run.trace" | grep -c '^IN ')
  [ "$packets" -eq 129 ] ||
    fail "$run: $((packets - 1)) packets after the last read request, expected 128"
  closed_with_led "$run" "$run.trace"
}

# flash_case SIGNAL STATUS
make_rom new.ngp "CLI TEST ROM"
flash_under_way() { grep -qF "Flashing 'new.ngp'" "$run.out"; }
flash_case() {
  run=flash_$1
  interrupted "$run" "$1" "$2" flash_under_way --cart flash-4m --packet-delay 200 \
    --trace "$run.trace" --dump "$run.dump" -- flash new.ngp
  {
    linker_lines
    rom_header_lines "CLI TEST ROM"
    sum_lines new.ngp
    cart_info_lines 0x85 "VANTERRA DEM"
    printf '%s\n' "" "Turbo Mode ON for Solvane cartridge!" "" "Flashing 'new.ngp'" \
      "Flashing aborted. Cart status unknown." \
      "To mend the cartridge, flash 'new.ngp' again: rewriting only the changed blocks is enough."
  } | expect_stdout "$run"
  expect_no_line "$run" "Flashing done."
  ! cmp -s "$run.dump" new.ngp || fail "$run: the whole file reached the cartridge"
  # The last write request was answered before the close.
  tail -n 3 "$run.trace" | head -n 1 | grep -Eq '^IN  64 08 ' ||
    fail "$run: the close came before the last request's reply: $(tail -n 3 "$run.trace" | cut -c1-30)"
  closed_with_led "$run" "$run.trace"
}

# Stopped while the cartridge is being detected (20 ms a packet makes that
# take seconds): the cancel is seen before the erase, and the cartridge keeps
# every byte.
make_rom old.ngp "OLD CART ROM"
detecting() { grep -sqF "SHA-1 of 'new.ngp'" "$1.out"; }
for signal_status in "INT 130" "TERM 143"; do
  read -r signal status <<<"$signal_status"
  name=detect_$signal
  [ "$signal" = TERM ] && skip_on_windows "$name" "$NO_SIGTERM" && continue
  interrupted "$name" "$signal" "$status" "detecting $name" --cart flash-4m --rom old.ngp \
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

# Ctrl-C while the linker is being opened and the cartridge looked at, before
# the command (peek) starts: the run says it stopped before anything was read
# or written. Each packet takes 20 ms.
opening() { [ "$(grep -c "^OUT 64 " opening.trace 2>/dev/null)" -ge 1 ]; }
interrupted opening INT 130 opening --cart official-4m --packet-delay 20000 \
  --trace opening.trace -- peek 0x10
[ "$(tail -n 1 opening.out)" = "Stopped before anything was read or written." ] ||
  fail "opening: ends $(tail -n 1 opening.out)"
grep -q "^Byte at address" opening.out && fail "opening: a byte was read: $(cat opening.out)"
closed_with_led opening opening.trace

# save_backup_case SIGNAL STATUS
# Save-game backup over an older file: stopped inside its one 64 KiB block,
# it leaves the older file as it was and no file of its own. Its 2,048
# packets take 500 us each, so that the signal comes first even in-process.
save_backup_under_way() { [ "$(count_in "$run.trace" 04)" -ge 64 ]; }
save_backup_case() {
  run=save_backup_$1
  printf 'older save' >old.ngf
  interrupted "$run" "$1" "$2" save_backup_under_way --cart official-4m --packet-delay 500 \
    --trace "$run.trace" -- save-backup old.ngf
  {
    startup_lines 0x81 "VANTERRA DEM"
    printf '%s\n' "version=0x53 blocks=0x1 len=0x10010" "Save-game backup cancelled."
  } | expect_stdout "$run"
  [ "$(cat old.ngf)" = "older save" ] || fail "$run: the older file changed"
  [ -z "$(ls old.ngf.* 2>/dev/null)" ] || fail "$run: a temporary file stayed: $(ls)"
  local reads
  reads=$(count_in "$run.trace" 04)
  [ "$reads" -lt 1024 ] || fail "$run: all $reads reads were made"
  closed_with_led "$run" "$run.trace"
}

# save_restore_case SIGNAL STATUS
# Save-game restore stopped between two write requests: it says the save data
# on the cartridge are incomplete. Its 4,096 write packets take 300 us each.
cli make_save 0 --cart official-4m -- save-backup full.ngf
save_restore_under_way() { [ "$(count_in "$run.trace" 05)" -ge 64 ]; }
save_restore_case() {
  run=save_restore_$1
  interrupted "$run" "$1" "$2" save_restore_under_way --cart official-4m --packet-delay 300 \
    --trace "$run.trace" -- save-restore full.ngf
  {
    startup_lines 0x81 "VANTERRA DEM"
    printf '%s\n' "" "Turbo Mode OFF for non-Solvane cartridge!" ""
    safety_copy_line VANTERRA_DEM
    printf '%s\n' "Writing a save-game" "Writing a save-game cancelled." \
      "The save data on the cartridge are incomplete."
  } | expect_stdout "$run"
  local writes
  writes=$(count_in "$run.trace" 05)
  [ "$writes" -lt 2048 ] || fail "$run: all $writes requests were made"
  closed_with_led "$run" "$run.trace"
}

for signal_status in "INT 130" "HUP 129"; do
  read -r signal status <<<"$signal_status"
  [ "$signal" = HUP ] && skip_on_windows "*_HUP" "$NO_HANG_UP" && continue
  backup_case "$signal" "$status"
  flash_case "$signal" "$status"
  save_restore_case "$signal" "$status"
done
save_backup_case INT 130

# Ctrl-C while --wait waits for a linker still to come: the wait ends at once
# with one line, the linker is never opened, the status is Ctrl-C's.
waiting() { grep -sqF "Waiting up to 60 seconds" "$1.out"; }
interrupted wait_INT INT 130 "waiting wait_INT" --cart official-4m --plug-after 120000 \
  --trace wait_INT.trace -- --wait 60 info
printf '%s\n' "Waiting up to 60 seconds for the linker to be plugged in..." \
  "Stopped before anything was read or written." | expect_stdout wait_INT
[ ! -s wait_INT.trace ] || fail "wait_INT: the linker was used: $(head -n 1 wait_INT.trace)"

finish
