#!/usr/bin/env bash
# Records one trace of this folder from the emulator:
#   tests/traces/record.sh BUILD_DIR TRACE [LAUNCHER OPTIONS...] -- CLI ARGS...
# runs vanterra-cli-sim with the options (the cartridge: --cart, --rom ...)
# in a scratch folder holding the inputs (inputs.sh) and writes TRACE into
# this folder, opened with the "# program:" and "# command:" lines and closed
# with "# result:", as the program's own recorder writes them; TRACE.gz is
# gzipped. A trace that reads a file another makes (verify reads backup's
# cart.ngp) is recorded after it, in the order of the table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR TRACE [OPTIONS...] -- ARGS...}" && pwd)
name=${2:?trace name}
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
shift
source "$here/inputs.sh"
work=${TRACE_WORK:-$(mktemp -d)}
trace_inputs "$work"
cd "$work"
status=0
"$build/vanterra-cli-sim" "${options[@]}" --trace packets -- "$@" >/dev/null || status=$?
{
  echo "# program: $("$build/vanterra-cli-sim" -- --version | head -n 1) (emulator)"
  echo "# command: vanterra-cli $*"
  cat packets
  echo "# result: exit $status"
} >"${name%.gz}"
case $name in
  *.gz) gzip -n -9 -f "${name%.gz}" ;;
esac
mv "$name" "$here/$name"
echo "$name: exit $status, $(zcat -f "$here/$name" | grep -c '^[OI]') packets"
