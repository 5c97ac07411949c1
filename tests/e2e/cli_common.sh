# Sourced by the test_cli_*.sh scripts: vanterra-cli against the launcher's
# virtual linker, through the real libusb. $1 of the script: the build directory.
# With VT_E2E_TWIN=1 the command line runs as vanterra-cli-sim instead, in one
# process with the in-process linker, given the same launcher options.
# With VT_E2E_TWIN=wine the build directory is the Windows build's, and its
# vanterra-cli-sim.exe and vanterra-cli.exe run under wine in the prefix that
# WINEPREFIX names (tests/windows/test_cli_cases.sh makes a private one).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/file_sums.sh"
# `... | expect_stdout` must count its failures in this shell, not a subshell.
shopt -s lastpipe

build=${1:?usage: $0 BUILD_DIR}
build=$(cd "$build" && pwd)
mode=${VT_E2E_TWIN:-0}
# What runs the build's programs: nothing on Linux, wine for Windows'.
on_system=()
exe=
if [ "$mode" = wine ]; then
  : "${WINEPREFIX:?the wine mode runs in a prefix of its own: see tests/windows/test_cli_cases.sh}"
  on_system=(wine)
  exe=.exe
fi
sim="$build/vanterra-sim"
cli="$build/vanterra-cli$exe"
twin="$build/vanterra-cli-sim$exe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# umockdev makes its directories under TMPDIR: a private one shows leftovers.
# wine keeps its server's socket there: its runs share the caller's server.
private_tmp="$work/tmp"
mkdir -p "$private_tmp"
[ "$mode" = wine ] || export TMPDIR="$private_tmp"
# Save-game restores keep safety copies in the data folder: a private one on
# Linux; on Windows the prefix's own, which the program takes from the
# system. COPIES is the folder here, COPIES_SHOWN as the program names it.
# NO_LINKER_CHECKS: the line on what to check after no linker was found.
if [ "$mode" = wine ]; then
  COPIES_SHOWN="$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')\\vanterra\\save-backups"
  COPIES=$(winepath -u "$COPIES_SHOWN")
  COPIES=${COPIES%/}
  SEPARATOR='\'
  NO_LINKER_CHECKS="Check the cable and the WinUSB driver."
else
  export XDG_DATA_HOME="$work/data"
  COPIES="$XDG_DATA_HOME/vanterra/save-backups"
  COPIES_SHOWN=$COPIES
  SEPARATOR=/
  NO_LINKER_CHECKS="Check the cable and the udev rule."
fi
cd "$work" || exit 1

ROM_BYTES=524288    # a 4 Mbit cartridge
SAVE_BLOCK=$((0x60000))  # the 4 Mbit official cartridge's one unprotected block
SAVE_BYTES=65536

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  [ "$failures" -eq 0 ] && echo "$(basename "$0" .sh): all checks passed"
  exit $((failures > 0))
}

# skip_on_windows CASE REASON: true, and says so, when the run is under wine,
# where CASE cannot be made; the script then goes on without it.
skip_on_windows() {
  [ "$mode" = wine ] || return 1
  echo "SKIP: $(basename "$0" .sh): $1: $2"
}

# fold_line_ends NAME: Windows ends the lines of NAME.out and NAME.err with
# CRLF; they are compared as Linux's.
fold_line_ends() {
  [ "$mode" != wine ] || sed -i 's/\r$//' "$1.out" "$1.err"
}

# run_checked NAME STATUS COMMAND...: stdout in NAME.out, stderr in NAME.err.
# Without a terminal the CLI writes nothing to stderr unless the usage is wrong.
run_checked() {
  local name=$1 expected=$2
  shift 2
  # The CLI takes SIGTERM as Ctrl-C, a request it may never get to: KILL
  # follows.
  timeout -k 10 120 "$@" >"$name.out" 2>"$name.err"
  local status=$?
  # Under load wine now and then ends a program it never started with status
  # 1 and no output (the program itself always says why it failed): once more.
  if [ "$mode" = wine ] && [ "$status" -eq 1 ] && [ ! -s "$name.out" ] && [ ! -s "$name.err" ]; then
    echo "RETRY: $name: wine gave status 1 without any output"
    timeout -k 10 120 "$@" >"$name.out" 2>"$name.err"
    status=$?
  fi
  fold_line_ends "$name"
  [ "$status" -eq "$expected" ] ||
    fail "$name: exit status $status, expected $expected; stdout: $(tail -5 "$name.out"); stderr: $(head -3 "$name.err")"
  [ "$expected" -eq 2 ] || [ ! -s "$name.err" ] || fail "$name: stderr: $(cat "$name.err")"
}

# cli_command [LAUNCHER OPTIONS...] -- [CLI ARGS...]: into the array
# cli_run, the command that runs the CLI against the emulated linker.
cli_command() {
  local launcher=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    launcher+=("$1")
    shift
  done
  shift
  if [ "${VT_E2E_TWIN:-0}" != 0 ]; then
    cli_run=("${on_system[@]}" "$twin" "${launcher[@]}" -- "$@")
  else
    cli_run=("$sim" "${launcher[@]}" -- "$cli" "$@")
  fi
}

# cli NAME STATUS [LAUNCHER OPTIONS...] -- [CLI ARGS...]
# Runs the CLI under the launcher, checked as run_checked does.
cli() {
  local name=$1 expected=$2
  shift 2
  cli_command "$@"
  run_checked "$name" "$expected" "${cli_run[@]}"
  [ -z "$(ls -A "$private_tmp")" ] || fail "$name: left $(ls "$private_tmp") behind"
}

# expect_stdout NAME < EXPECTED: the whole stdout, with the seconds of the
# timing lines, the phases' rate lines and the date and time of safety copies
# left out.
expect_stdout() {
  sed -E -e 's/ in [0-9]+ seconds/ in N seconds/' \
    -e '/^(Backup|Verify|Write|Read-back|Save-game write): [0-9]+ bytes in [0-9:]+ \(.*\)\.$/d' \
    -e 's/-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.ngf/-DATE.ngf/' "$1.out" >"$1.seen"
  diff -u - "$1.seen" >"$1.diff" || fail "$1: stdout differs from the expected lines:
$(cat "$1.diff")"
}
expect_line() {  # NAME LINE
  grep -qxF -- "$2" "$1.out" || fail "$1: no line '$2' in: $(cat "$1.out")"
}
expect_no_line() {  # NAME LINE
  ! grep -qxF -- "$2" "$1.out" || fail "$1: unexpected line '$2'"
}

# What the Cart Info button reports on a 4 Mbit cartridge: FACTORY_PROT ROM_NAME.
cart_info_lines() {
  chip_id_lines "$1"
  printf '%s\n' "4mbit cart detected." "ROM name: '$2'"
}
# chip_id_lines FACTORY_PROT: how the report names the 4 Mbit cartridge's chip.
chip_id_lines() {
  printf '%s\n' "Chip #0 info:" "  ManufID  = 0x98" "  DeviceID = 0xAB" "  FactoryProt = $1"
}
# How every command's log begins: the connection as the GUI's start-up logs
# it, then the cartridge report of the command's one detection.
startup_lines() {
  linker_lines
  cart_info_lines "$@"
}
linker_lines() {
  printf '%s\n' "Checking for the linker and the cart.." "" "Linker with v0.13 Firmware found"
}

# make_rom FILE NAME: a 4 Mbit image of random bytes with a header: licence
# string, game ID 0042, version 1, colour, and a 12-character name.
make_rom() {
  head -c "$ROM_BYTES" /dev/urandom >"$1"
  { printf ' LICENSED BY SNK CORPORATION\0\0\0\0\x42\x00\x01\x10'; printf '%s' "$2"; } |
    dd of="$1" bs=1 conv=notrunc status=none
}
# rom_header_lines NAME: the header of a make_rom image.
rom_header_lines() {
  printf '%s\n' "Header: licence string ' LICENSED BY SNK CORPORATION'" \
    "Header: game ID NEOP0042, version 1, colour, title '$1'"
}
# cart_header_lines NAME: the header of a cartridge the launcher generates.
cart_header_lines() {
  printf '%s\n' "Header: licence string 'COPYRIGHT BY SNK CORPORATION'" \
    "Header: game ID NEOP9999, version 0, colour, title '$1'"
}
# sum_lines FILE: the checksum lines of a file.
sum_lines() {
  printf '%s\n' "CRC32 of '$1': $(crc32_of "$1")" "SHA-1 of '$1': $(sha1sum "$1" | cut -d' ' -f1)"
}

# bytes FILE OFFSET LENGTH: a piece of a file on stdout.
bytes() {
  tail -c +$(($2 + 1)) "$1" | head -c "$3"
}

# byte_at FILE OFFSET: the byte there, in decimal.
byte_at() {
  bytes "$1" "$2" 1 | od -An -tu1 | tr -d ' '
}
# put_byte FILE OFFSET VALUE: the byte there replaced by VALUE (decimal).
put_byte() {
  printf "\\$(printf %03o "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# same_bytes WHAT FILE_A OFFSET_A FILE_B OFFSET_B LENGTH
same_bytes() {
  cmp -s <(bytes "$2" "$3" "$6") <(bytes "$4" "$5" "$6") || fail "$1"
}

# closed_with_led NAME TRACE: the trace ends with the LED command (value 2)
# and its reply, as every close of the linker does.
closed_with_led() {
  tail -n 2 "$2" | head -n 1 | grep -Eq '^OUT 64 09( [0-9A-F]{2}){3} 02( [0-9A-F]{2}){59}$' &&
    tail -n 1 "$2" | grep -Eq '^IN  64 11( [0-9A-F]{2}){63}$' ||
    fail "$1: the run did not end with the LED command: $(tail -n 2 "$2" | cut -c1-40)"
}

# no_device_lines: what the first transfer to a linker that has gone logs
# (later ones, the LED command at the close among them, log nothing).
no_device_lines() {
  printf '%s\n' "" "Error: LIBUSB_ERROR_NO_DEVICE" "No such device (it may have been disconnected)." \
    "The linker is no longer connected: nothing more is sent to it. Plug it in again and restart the program."
}

# safety_copy_line ROM_PART: the line naming a safety copy, its date left out.
safety_copy_line() {
  echo "Safety copy of the save data before erasing: '$(safety_copy_shown "$1")'"
}
# safety_copy_shown ROM_PART: a safety copy's name as the program shows it.
safety_copy_shown() {
  echo "$COPIES_SHOWN$SEPARATOR$1-DATE.ngf"
}

# The flash-write-64xN commands of a packet trace (their data packets aside:
# a command's bytes after the turbo flag are all zero).
write_commands() {
  grep -E '^OUT 64 07( [0-9A-F]{2}){8}( 00){55}$' "$1"
}
