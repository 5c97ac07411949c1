#!/usr/bin/env bash
# vanterra-cli's start-up and end as the GUI's: no linker, other firmware, a
# linker gone at the first exchange, no cartridge; the command runs only on a
# ready linker, and the linker is closed the same way at every exit.
source "$(dirname "$0")/cli_common.sh"

cli no_linker 1 --no-linker -- backup nolinker.ngp
printf '%s\n' "No USB Brindle device found!!" "Giving up.." "$NO_LINKER_CHECKS" | expect_stdout no_linker
[ ! -e nolinker.ngp ] || fail "no_linker: a file was made"

# A linker still to come is no linker: the command line does not wait for it.
cli plug_later 1 --plug-after 60000 -- info
printf '%s\n' "No USB Brindle device found!!" "Giving up.." "$NO_LINKER_CHECKS" | expect_stdout plug_later

# The version exchange, then straight to the close: the command never runs.
cli firmware 1 --firmware 0.12 --trace firmware.trace -- backup firmware.ngp
printf '%s\n' "Checking for the linker and the cart.." "" "Linker with v0.12 Firmware found" \
  "Version mismatch!  Expected v0.13. Giving up.." | expect_stdout firmware
[ "$(wc -l <firmware.trace)" -eq 4 ] || fail "firmware: $(wc -l <firmware.trace) packets, expected 4"
closed_with_led firmware firmware.trace
[ ! -e firmware.ngp ] || fail "firmware: a file was made"

cli gone 1 --unplug-after 1 -- info
{
  printf '%s\n' "Checking for the linker and the cart.." ""
  no_device_lines
  echo "Major error.. better to restart"
} | expect_stdout gone

cli no_cart 1 --cart none -- info
{ linker_lines; echo "No cart detected!"; } | expect_stdout no_cart
cli no_cart_backup 1 --cart none -- backup nocart.ngp
{ linker_lines; echo "No cart detected!"; } | expect_stdout no_cart_backup
[ ! -e nocart.ngp ] || fail "no_cart_backup: a file was made"

# Peek and poke go by what start-up found: without a cartridge there is no
# byte to read and nothing to write to.
cli no_cart_peek 1 --cart none -- peek 0x24
{ linker_lines; printf '%s\n' "No cart detected!" "No cartridge: nothing read."; } | expect_stdout no_cart_peek
cli no_cart_poke 1 --cart none -- poke 0x24 0x41
{ linker_lines; printf '%s\n' "No cart detected!" "No cartridge: nothing written."; } | expect_stdout no_cart_poke

cli closed 0 --cart official-4m --trace closed.trace -- peek 0
closed_with_led closed closed.trace

# --wait: a linker already there is not waited for; one plugged in later is
# waited for, said once, and the command then runs as it would have.
cli wait_there 0 --cart official-4m -- --wait 30 peek 0
expect_stdout wait_there <closed.out
wait_line="Waiting up to 30 seconds for the linker to be plugged in..."
cli wait_plugged 0 --cart official-4m --plug-after 1500 -- --wait 30 peek 0
{ echo "$wait_line"; cat closed.out; } | expect_stdout wait_plugged
# None comes in time: the lines and status of a run without a linker.
cli wait_none 1 --no-linker -- --wait 1 info
printf '%s\n' "Waiting up to 1 second for the linker to be plugged in..." \
  "No USB Brindle device found!!" "Giving up.." "$NO_LINKER_CHECKS" | expect_stdout wait_none
cli wait_late 1 --cart official-4m --plug-after 60000 -- --wait 1 info
printf '%s\n' "Waiting up to 1 second for the linker to be plugged in..." \
  "No USB Brindle device found!!" "Giving up.." "$NO_LINKER_CHECKS" | expect_stdout wait_late

finish
