#!/usr/bin/env bash
# The traces of tests/traces as tests: each is replayed with the command line
# of its "# command:" line, which must send every packet of the trace and
# read every reply, and checked against the emulated cartridge the table
# names, which must give every reply the trace holds. Then a replay stops at
# a changed packet with its report, and a trace checked against another
# cartridge names the identification code and nothing else.
traces=$(cd "$(dirname "$0")/../traces" && pwd)
source "$(dirname "$0")/cli_common.sh"
source "$traces/inputs.sh"
trace_inputs "$work"
if [ "$mode" = 0 ]; then
  checker=("$sim")
  launcher=vanterra-sim
else
  checker=("${on_system[@]}" "$twin")
  launcher=vanterra-cli-sim
fi

# cli_args TRACE: into the array args, the command line of the trace's
# "# command:" line without the program and without a --trace of its own.
cli_args() {
  local words=() i
  read -ra words <<<"$(zcat -f "$1" | sed -n 's/^# command: //p' | head -n 1)"
  args=()
  for ((i = 1; i < ${#words[@]}; i++)); do
    case ${words[i]} in
      --trace) i=$((i + 1)) ;;
      --trace=*) ;;
      *) args+=("${words[i]}") ;;
    esac
  done
}

# replay NAME TRACE STATUS: the trace's command replayed, with STATUS.
replay() {
  local name=$1 trace=$2 expected=$3
  cli_args "$trace"
  [ ${#args[@]} -gt 0 ] || fail "$name: no '# command:' line"
  cli_command --replay "$trace" -- "${args[@]}"
  timeout -k 10 120 "${cli_run[@]}" >"$name.out" 2>"$name.err" </dev/null
  local status=$?
  fold_line_ends "$name"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected;" \
    "stdout: $(tail -3 "$name.out"); stderr: $(head -12 "$name.err")"
}

packets_in() { zcat -f "$1" | grep -c '^[OI]'; }

while read -r -u 3 name options; do
  [ -n "$name" ] && [ "${name:0:1}" != "#" ] || continue
  status=0
  cart=()
  for word in $options; do
    case $word in
      status=*) status=${word#status=} ;;
      *) cart+=("$word") ;;
    esac
  done
  trace="$traces/$name"
  replay "$name" "$trace" "$status"
  [ "$(cat "$name.err")" = "$launcher: replay: the program followed the trace to its end ($(packets_in "$trace") packets)" ] ||
    fail "$name: replay: $(head -12 "$name.err")"
  timeout 120 "${checker[@]}" --check-trace "$trace" "${cart[@]}" >"$name.check" 2>&1 </dev/null ||
    fail "$name: check: $(cat "$name.check")"
  grep -qx "All [0-9]* replies match." "$name.check" || fail "$name: check: $(cat "$name.check")"
done 3<"$traces/traces.txt"
[ -s cart.ngp ] && cmp -s cart.ngp rom4m.ngp || fail "backup: cart.ngp is not the cartridge"

# As the program's own recorder writes it: the time at the end of each
# packet line, more "#" lines, gzipped.
zcat -f "$traces/peek.trace" |
  awk '/^[OI]/ { printf "%s @%d.%06d\n", $0, NR / 1000, NR % 1000 * 997; next } { print }
       NR == 1 { print "# os: Linux"; print "# libusb: 1.0.26" }' | gzip -n >timed.trace.gz
replay timed timed.trace.gz 0
zcat timed.trace.gz | grep -q '^IN  64 .* @0\.0[0-9]*$' || fail "timed: no time in the trace"
expect_line timed "Byte at address 0x00000024 is 0x56 'V'"
[ "$(tail -n 1 timed.err)" = "$launcher: replay: the program followed the trace to its end (74 packets)" ] ||
  fail "timed: $(cat timed.err)"

# The program now sends another LED value at the end than the trace holds:
# the replay says where and how, and the program's wait for the reply times
# out.
zcat -f "$traces/info.trace" | sed 's/^OUT 64 09 00 00 00 02 /OUT 64 09 00 00 00 03 /' >led.trace
packet=$(grep '^[OI]' led.trace | grep -n '^OUT 64 09' | cut -d: -f1)
recorded=$(grep '^OUT 64 09' led.trace)
replay led led.trace 4
diff -u - led.err <<EXPECTED || fail "led: the report"
$launcher: replay: packet $packet differs from the trace
$launcher:   (trace line $((packet + 2)), part of request packet $packet: blink-LED 3)
$launcher:   trace:   $recorded
$launcher:   program: ${recorded/ 03 / 02 }
$launcher:                               ^^
$launcher:   bytes that differ (trace/program): 4: 03/02
$launcher: replay: no answer to the program from here on
$launcher: replay: the program left the trace at packet $packet of $((packet + 1))
EXPECTED
expect_line led "Error: LIBUSB_ERROR_TIMEOUT"

# A trace that cannot be read runs nothing, and says why.
cli_command --replay no-such.trace -- info
timeout 60 "${cli_run[@]}" >missing.out 2>missing.err </dev/null
[ $? -eq 1 ] || fail "missing: replay exit status"
[ "$(cat missing.err)" = "$launcher: cannot replay no-such.trace: No such file or directory" ] ||
  fail "missing: replay: $(cat missing.err)"
[ ! -s missing.out ] || fail "missing: the command ran: $(cat missing.out)"
printf 'OUT 64 00\n' >bad.trace
timeout 60 "${checker[@]}" --check-trace bad.trace >bad.out 2>bad.err </dev/null
[ $? -eq 1 ] || fail "bad: check exit status"
[ "$(cat bad.err)" = "$launcher: cannot check bad.trace:1: only 1 bytes where the length says 64" ] ||
  fail "bad: check: $(cat bad.err)"

# A trace made on an official cartridge, checked against the flash
# cartridge of the same size: their factory codes differ, nothing else.
timeout 120 "${checker[@]}" --check-trace "$traces/info.trace" --cart flash-4m >other.check 2>&1 </dev/null
[ $? -eq 1 ] || fail "other: check exit status"
diff -u - <(tail -n +4 other.check) <<EXPECTED || fail "other: the check's report"
packet 20, reply 1 to packet 19 (read chip 0 at 0x000003): identification code: trace 0x81, emulator 0x85
37 replies in the trace: 36 match, 1 differ.
Differences by kind:
  identification code: 1
EXPECTED

finish
