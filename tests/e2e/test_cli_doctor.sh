#!/usr/bin/env bash
# vanterra-cli doctor: the check-up on a good set-up, on dirty contacts
# (--flaky-reads), without a linker, with its report; it leaves the cartridge
# as it was. Dirty contacts also keep backup --passes 2 from calling a dump good.
source "$(dirname "$0")/cli_common.sh"

clean_contacts="       What to do: Clean the cartridge's contacts (isopropyl alcohol on a cotton bud, let it dry), reseat the cartridge firmly, and run doctor again."

# summary_passed NAME: the run passed every check; a slow virtual bus may
# warn of the rate.
summary_passed() {
  grep -qxE 'Summary: (all 10 checks passed|9 of 10 checks passed, 1 with a warning; nothing failed)\.' "$1.out" ||
    fail "$1: no passing summary in: $(cat "$1.out")"
}

cli before 0 --cart official-4m --dump before.dump -- info
cli good 0 --cart official-4m --dump after.dump -- doctor --full
for line in "[ ok ] Linker on the bus: found (USB ID 20a0:4178)" \
  "[ ok ] Access: this user may open it" "[ ok ] Firmware: v0.13" \
  "[ ok ] LED command: the linker answered" \
  "[ ok ] Detection: three times alike: 4 Mbit; chip 0: 0x98 0xAB 0x81; chip 1: none; ROM name 'VANTERRA DEM'" \
  "[ ok ] Header: read twice alike, with a licence string" \
  "[ ok ] Whole cartridge: 524288 bytes read twice alike"; do
  expect_line good "$line"
done
summary_passed good
cmp -s before.dump after.dump || fail "good: the check-up changed the cartridge"

cli dirty 1 --cart official-4m --flaky-reads 0.001@1 -- doctor
expect_line dirty "$clean_contacts"
grep -q '^\[FAIL\] .*differ' dirty.out || fail "dirty: no check names reads that differ: $(cat dirty.out)"

cli nolinker 1 --no-linker -- doctor
expect_line nolinker "[FAIL] Linker on the bus: none with the USB ID 20a0:4178"
expect_line nolinker "[skip] Protection map: needs the checks above"

cli report 0 --cart flash-4m -- doctor --report doctor.txt
[ "$(head -1 doctor.txt)" = "Vanterra check-up" ] || fail "report: starts with $(head -1 doctor.txt)"
grep -q '^Program: vanterra-cli v' doctor.txt || fail "report: no program line"
grep -q '^USB library: libusb [0-9]' doctor.txt || fail "report: no library line"
grep -qxF "[ ok ] First 64 KiB: 65536 bytes read twice alike" doctor.txt ||
  fail "report: no read line in $(cat doctor.txt)"
expect_line report "Check-up report written to 'doctor.txt'."

cli twice 1 --cart official-4m --flaky-reads 0.001@1 -- --passes 2 backup twice.ngp
expect_line twice "The cartridge does not read the same twice: clean its contacts and try again."
[ ! -e twice.ngp ] || fail "twice: a backup was kept from reads that differ"

cli_command --flaky-reads 1.5 -- doctor
run_checked badrate 2 "${cli_run[@]}"
grep -q -- "--flaky-reads" badrate.err || fail "badrate: stderr does not name the option: $(cat badrate.err)"
cli fullelsewhere 2 --cart official-4m -- --full info
grep -q -- "--full applies to doctor only" fullelsewhere.err || fail "fullelsewhere: $(cat fullelsewhere.err)"

finish
