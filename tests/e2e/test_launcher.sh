#!/usr/bin/env bash
# The launcher end to end: usage, exit statuses, a real libusb client against
# the virtual linker, the packet trace, cartridge load and dump, signals, and
# no umockdev directory left behind. $1: the build directory.
set -uo pipefail

build=${1:?usage: test_launcher.sh BUILD_DIR}
sim="$build/vanterra-sim"
probe="$build/tests/vt_usb_probe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# umockdev makes its directories under TMPDIR: a private one shows leftovers.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME EXPECTED_STATUS COMMAND...: output in $work/NAME.out
run() {
  local name=$1 expected=$2
  shift 2
  timeout 60 "$@" >"$work/$name.out" 2>&1
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left $(ls "$TMPDIR") behind"
}
expect_line() {  # NAME LINE: the exact (non-empty) line occurs in NAME's output
  [ -n "$2" ] && grep -qxF -- "$2" "$work/$1.out" && return
  fail "$1: no line '$2' in: $(cat "$work/$1.out")"
}

run help 0 "$sim" --help
for option in --firmware --no-linker --plug-after --unplug-after --late-reply --trace --cart --rom --protect --unprotect \
    --dump --help official-4m flash-2x16m flash-warning none; do
  grep -q -- "$option" "$work/help.out" || fail "help does not list $option"
done

run bad_option 2 "$sim" --bogus -- true
run bad_firmware 2 "$sim" --firmware 13 -- true
run bad_late_reply 2 "$sim" --late-reply 0 -- true
run bad_cart 2 "$sim" --cart nosuch -- true
run no_command 2 "$sim" --no-linker
run no_linker_true 0 "$sim" --no-linker -- true
run status 3 "$sim" -- sh -c 'exit 3'
run missing_command 127 "$sim" -- "$work/no-such-command"

run probe_ready 0 "$sim" --trace "$work/trace.txt" -- "$probe"
expect_line probe_ready "Linker with v0.13 Firmware found"
# get-version out, version reply in, LED 2 out at shutdown, its result in.
trace_line() {  # N REGEX
  local line
  line=$(sed -n "$1p" "$work/trace.txt")
  [[ $line =~ $2 ]] || fail "trace line $1: '$line'"
}
trace_line 1 '^OUT 64 00( [0-9A-F]{2}){63}$'
trace_line 2 '^IN  64 00 00 0D( [0-9A-F]{2}){61}$'
trace_line 3 '^OUT 64 09 ([0-9A-F]{2} ){3}02( [0-9A-F]{2}){59}$'
trace_line 4 '^IN  64 11( [0-9A-F]{2}){63}$'
lines=$(wc -l <"$work/trace.txt")
[ "$lines" -eq 4 ] || fail "trace has $lines lines, expected 4"

run probe_no_linker 1 "$sim" --no-linker -- "$probe"
expect_line probe_no_linker "No USB Brindle device found!!"
run probe_firmware 1 "$sim" --firmware 1.13 -- "$probe"
expect_line probe_firmware "Linker with v1.13 Firmware found"
expect_line probe_firmware "Version mismatch!  Expected v0.13. Giving up.."
run probe_unplug 1 "$sim" --unplug-after 1 -- "$probe"
expect_line probe_unplug "Error: LIBUSB_ERROR_NO_DEVICE"
expect_line probe_unplug "Major error.. better to restart"

# A ROM image goes in, comes back out unchanged, and the host reads it over USB.
head -c 524288 /dev/urandom >"$work/in.ngp"
run dump 0 "$sim" --cart official-4m --rom "$work/in.ngp" --dump "$work/out.ngp" -- "$probe" read
cmp -s "$work/in.ngp" "$work/out.ngp" || fail "dump differs from the ROM loaded"
hex=$(head -c 64 "$work/in.ngp" | od -An -v -tx1 | tr -s ' \n' ' ' | tr a-f A-F)
hex=${hex# }
hex=${hex% }
[ ${#hex} -eq 191 ] || fail "cannot format the ROM's first packet: '$hex'"
expect_line dump "$hex"
run dump_unwritable 1 "$sim" --cart official-4m --dump "$work/no/such/dir/out.ngp" -- true

# SIGTERM to the launcher reaches the command; its status tells of the signal.
# No timeout wrapper: the signal must reach the launcher itself (sleep bounds it).
"$sim" -- sh -c 'touch "$1"; exec sleep 30' sh "$work/started" >/dev/null 2>&1 &
launcher=$!
for _ in $(seq 100); do [ -e "$work/started" ] && break; sleep 0.1; done
[ -e "$work/started" ] || fail "SIGTERM: the command never started"
kill -TERM "$launcher"
wait "$launcher"
status=$?
[ "$status" -eq 143 ] || fail "SIGTERM: exit status $status, expected 143"
[ -z "$(ls -A "$TMPDIR")" ] || fail "SIGTERM: left $(ls "$TMPDIR") behind"

# A command ended by a signal: the launcher survives it, every time, says so in
# one line and exits as a shell would. The probe is ended 20 to 80 ms into
# its six packets of 30 ms each, so the bus goes with the dead client's URBs
# and ioctls left over.
while read -r signal number description; do
  for round in $(seq 20); do
    name="killed_${signal}_$round"
    # $$ is the probe once sh has exec'd it. A probe built with
    # AddressSanitizer would report the SIGSEGV and exit instead of dying of it.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0" timeout 60 "$sim" --packet-delay 30000 -- \
      sh -c 'sleep "$1" && kill -"$2" $$ & exec "$3" read' sh "0.0$((round % 3 * 3 + 2))" \
      "$signal" "$probe" >/dev/null 2>"$work/$name.err"
    status=$?
    [ "$status" -eq $((128 + number)) ] ||
      fail "$name: exit status $status, expected $((128 + number))"
    line="vanterra-sim: sh was ended by signal $number (SIG$signal: $description)"
    [ "$(cat "$work/$name.err")" = "$line" ] ||
      fail "$name: stderr is not the one line '$line': $(head -c 300 "$work/$name.err")"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left $(ls "$TMPDIR") behind"
  done
done <<'EOF'
KILL 9 Killed
SEGV 11 Segmentation fault
HUP 1 Hangup
EOF

[ "$failures" -eq 0 ] && echo "launcher: all checks passed"
exit $((failures > 0))
