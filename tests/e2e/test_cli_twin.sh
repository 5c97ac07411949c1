#!/usr/bin/env bash
# vanterra-cli-sim, the command line with the in-process linker: its own
# usage and exit statuses around the command line's. The command line's own
# cases run through it as the e2e_twin_* tests (VT_E2E_TWIN=1).
source "$(dirname "$0")/cli_common.sh"
VT_E2E_TWIN=1

run_checked help 0 "$twin" --help
for word in "Usage: vanterra-cli-sim [options] -- [vanterra-cli ARGS...]" --firmware --no-linker \
  --plug-after --unplug-after --packet-delay --trace --replay --check-trace --cart --rom --protect \
  --unprotect --dump \
  --fail-programs official-4m none "--late-reply is refused"; do
  grep -qF -- "$word" help.out || fail "help does not mention '$word'"
done
! grep -q -- "^  --late-reply" help.out || fail "help lists --late-reply as an option"

# twin_usage NAME REASON ARGS...: refused before the command line runs.
twin_usage() {
  local name=$1 reason=$2
  shift 2
  run_checked "$name" 2 "$twin" --trace "$name.trace" "$@"
  [ "$(cat "$name.err")" = "vanterra-cli-sim: $reason (see --help)" ] ||
    fail "$name: stderr: $(cat "$name.err")"
  [ ! -s "$name.out" ] || fail "$name: stdout: $(cat "$name.out")"
  [ ! -s "$name.trace" ] || fail "$name: the linker was used"
}
twin_usage late_reply \
  "--late-reply needs the virtual bus of vanterra-sim: in-process no reply comes late" \
  --late-reply 5 -- info
twin_usage bogus "unknown option --bogus" --bogus -- info
run_checked bad_cart 2 "$twin" --cart nosuch -- info
[ "$(cat bad_cart.err)" = "vanterra-cli-sim: unknown cartridge 'nosuch'" ] ||
  fail "bad_cart: stderr: $(cat bad_cart.err)"

# The command line's arguments after --, its options among them.
cli cli_help 0 -- --help
grep -q '^Usage: vanterra-cli \[options\] COMMAND \[ARGS\]$' cli_help.out || fail "cli_help: no usage"

# A dump that cannot be written fails a run that succeeded, and says so on
# stderr; a failed run keeps its status.
dump_lost() {  # NAME STATUS CLI_ARGS...
  local name=$1 expected=$2
  shift 2
  timeout 60 "$twin" --cart official-4m --dump no/such/dir/x.ngp -- "$@" >"$name.out" 2>"$name.err"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ "$(tail -n 1 "$name.err")" = "vanterra-cli-sim: cannot write 'no/such/dir/x.ngp'" ] ||
    fail "$name: stderr: $(cat "$name.err")"
}
dump_lost dump_lost 1 info
expect_line dump_lost "4mbit cart detected."
dump_lost dump_lost_cli_usage 2 --bogus
# verify's own status for a cartridge whose save data alone differ.
cli backup 0 --cart official-4m -- backup cart.ngp
cp cart.ngp save_differs.ngp
put_byte save_differs.ngp $((SAVE_BLOCK + 0x10)) $(($(byte_at cart.ngp $((SAVE_BLOCK + 0x10))) ^ 0xFF))
dump_lost dump_lost_save_differs 3 verify save_differs.ngp

finish
