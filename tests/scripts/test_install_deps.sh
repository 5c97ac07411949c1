#!/usr/bin/env bash
# scripts/install-deps.sh with apt, dpkg and the list of file locks stood in
# for: while another apt holds one of its locks it waits, saying so, and gives
# up after VT_APT_LOCK_WAIT seconds without calling apt; every apt-get call
# lets apt wait for dpkg's lock itself (DPkg::Lock::Timeout).
#   tests/scripts/test_install_deps.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

bin="$work/bin"
mkdir -p "$bin"
stub() {  # NAME BODY
  printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub apt-get 'echo "$*" >>"$STUB_CALLS"'
stub dpkg-query 'exit 1'  # nothing is installed
stub id 'echo 0'          # root: no sudo
stub sleep 'exit 0'
# Held by an upgrade for as many listings as $STUB_HELD says.
stub lslocks 'n=$(cat "$STUB_HELD"); [ "$n" -gt 0 ] || exit 0
echo $((n - 1)) >"$STUB_HELD"
echo "4242 unattended-upgr /var/lib/dpkg/lock-frontend"'
export STUB_CALLS="$work/calls" STUB_HELD="$work/held"

# run NAME HELD_FOR STATUS [WAIT]: install-deps.sh --program, its output in NAME.out.
run() {
  local name=$1 status
  : >"$STUB_CALLS"
  echo "$2" >"$STUB_HELD"
  PATH="$bin:$PATH" VT_APT_LOCK_WAIT=${4:-600} timeout 60 "$root/scripts/install-deps.sh" --program \
    >"$work/$name.out" 2>&1
  status=$?
  [ "$status" -eq "$3" ] || fail "$name: exit status $status, expected $3: $(cat "$work/$name.out")"
}
waiting="install-deps: unattended-upgr (process 4242) is using apt; waiting up to 600 s for it to finish"

run free 0 0
grep -qxF "$waiting" "$work/free.out" && fail "free: says it waits"
[ "$(cut -d' ' -f3 "$STUB_CALLS" | tr '\n' ' ')" = "update install " ] ||
  fail "free: apt-get calls: $(cat "$STUB_CALLS")"
grep -qv '^-o DPkg::Lock::Timeout=600 ' "$STUB_CALLS" &&
  fail "free: an apt-get call without the lock's wait: $(cat "$STUB_CALLS")"

run held 3 0
grep -qxF "$waiting" "$work/held.out" || fail "held: no line that it waits: $(cat "$work/held.out")"
[ "$(grep -c . "$STUB_CALLS")" -eq 2 ] || fail "held: apt-get calls: $(cat "$STUB_CALLS")"

run never_free 1000 1 10
grep -qxF "install-deps: unattended-upgr (process 4242) still uses apt after 10 s; giving up" \
  "$work/never_free.out" || fail "never_free: no line that it gives up: $(cat "$work/never_free.out")"
[ ! -s "$STUB_CALLS" ] || fail "never_free: apt-get was called: $(cat "$STUB_CALLS")"

[ "$failures" -eq 0 ] && echo "test_install_deps: all checks passed"
exit $((failures > 0))
