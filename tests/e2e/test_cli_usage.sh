#!/usr/bin/env bash
# vanterra-cli's command line: usage errors give status 2 with the reason and
# the usage on standard error and never touch the linker; --help and
# --version answer on standard output.
source "$(dirname "$0")/cli_common.sh"

# usage_error NAME REASON CLI_ARGS...: run under the launcher with a trace.
usage_error() {
  local name=$1 reason=$2
  shift 2
  cli "$name" 2 --cart flash-4m --trace "$name.trace" -- "$@"
  [ ! -s "$name.out" ] || fail "$name: stdout: $(cat "$name.out")"
  [ "$(head -n 1 "$name.err")" = "vanterra-cli: $reason" ] ||
    fail "$name: first line of stderr: $(head -n 1 "$name.err"), expected 'vanterra-cli: $reason'"
  grep -q '^Usage: vanterra-cli \[options\] COMMAND \[ARGS\]$' "$name.err" || fail "$name: no usage on stderr"
  [ ! -s "$name.trace" ] || fail "$name: the linker was used: $(head -n 1 "$name.trace" | cut -c1-30)"
}

usage_error none "no command given"
usage_error unknown "unknown command 'dump'" dump x.ngp
usage_error no_file "backup takes FILE" backup
usage_error two_files "flash takes FILE" flash a.ngp b.ngp
usage_error poke_value "poke takes ADDR VALUE" poke 0x10
usage_error option "unknown option '--forse'" --forse flash a.ngp
usage_error turbo "bad value for --turbo: 'fast'" --turbo fast flash a.ngp
usage_error write_n_33 "bad value for --write-n: '33'" --write-n 33 flash a.ngp
usage_error write_n_96 "bad value for --write-n: '96'" --write-n=96 flash a.ngp
usage_error write_n_2048 "bad value for --write-n: '2048'" --write-n 2048 flash a.ngp
usage_error skip_chip "bad value for --skip-chip: '2'" --skip-chip 2 flash a.ngp
usage_error no_value "--skip-chip needs a value" flash a.ngp --skip-chip
usage_error addr_33_bits "ADDR '0x100000000' is not a number from 0 to 0xFFFFFFFF" peek 0x100000000
usage_error value_9_bits "VALUE '0x1ff' is not a number from 0 to 0xFF" poke 0x10 0x1ff
usage_error addr_letters "ADDR 'abc' is not a number from 0 to 0xFFFFFFFF" poke abc 0x41
usage_error addr_trailing "ADDR '0x24junk' is not a number from 0 to 0xFFFFFFFF" peek 0x24junk
usage_error value_letters "VALUE 'zz' is not a number from 0 to 0xFF" poke 0x10 zz
usage_error identify_no_file "identify takes FILE" identify
usage_error dat_no_value "--dat needs a value" identify a.ngp --dat
usage_error dat_empty "bad value for --dat: ''" --dat= identify a.ngp
usage_error wait_zero "bad value for --wait: '0'" --wait 0 info
usage_error wait_letters "bad value for --wait: '5s'" --wait 5s info
usage_error wait_negative "bad value for --wait: '-5'" --wait=-5 info
usage_error wait_day "bad value for --wait: '86401'" --wait 86401 info
usage_error wait_no_value "--wait needs a value" info --wait
usage_error wait_no_linker_use "--wait applies to commands that use the linker; identify does not" \
  --wait 5 identify a.ngp

run_checked help 0 "${on_system[@]}" "$cli" --help
for word in info protect "backup FILE" "verify FILE" "flash FILE" "save-backup FILE" \
  "save-restore FILE" "peek ADDR" "poke ADDR VALUE" "--turbo off|on|auto" "--write-n N" \
  "--skip-chip 0|1" "identify FILE" --force "--dat FILE" "--passes N" --no-verify "--wait SECONDS" --help --version; do
  grep -qF -- "$word" help.out || fail "help does not mention '$word'"
done

run_checked version 0 "${on_system[@]}" "$cli" --version
printf '%s\n' "vanterra-cli v1.2 build 1001" \
  "GPL-3.0-or-later free software, no warranty." | expect_stdout version

finish
