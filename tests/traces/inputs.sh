# Sourced by record.sh and tests/e2e/test_cli_traces.sh: the input files the
# traces' commands read, made the same, byte for byte, on every run.

# trace_inputs DIR: small.ngp, an 8 KiB image with a licence string;
# small2.ngp, the same with one byte changed in its second KiB; rom4m.ngp,
# small.ngp 64 times over, a 4 Mbit cartridge whose trace packs small.
trace_inputs() {
  { printf ' LICENSED BY SNK CORPORATION\0\0\0\0\x42\x00\x01\x10TRACE TEST  '
    for _ in $(seq 310); do printf 'Vanterra trace test image. '; done
  } >"$1/small.ngp"
  truncate -s 8192 "$1/small.ngp"
  cp "$1/small.ngp" "$1/small2.ngp"
  printf 'X' | dd of="$1/small2.ngp" bs=1 seek=1500 conv=notrunc status=none
  for _ in $(seq 64); do cat "$1/small.ngp"; done >"$1/rom4m.ngp"
}
