# Sourced by the tests under wine: a private prefix in a scratch folder that
# is removed at exit, `fail` that counts, and `wine_run` that waits for the
# prefix to go idle. Skips the test (exit 0) when wine is not installed.
for tool in wine wineserver; do
  command -v $tool >/dev/null || { echo "$(basename "$0"): skipped, $tool not found"; exit 0; }
done

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries written into the real home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  timeout 30 wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# wine returns when the program ends; an uninstaller copies itself and runs
# on, so each step also waits for the prefix to go idle.
wine_run() {
  timeout 120 wine "$@" >/dev/null 2>&1
  local status=$?
  timeout 60 wineserver -w
  return $status
}
