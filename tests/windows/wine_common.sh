# Sourced by the tests under wine: a private prefix in a scratch folder that
# is removed at exit, `wine_boot` that makes it, `fail` that counts, and
# `wine_run` that waits for the prefix to go idle. Skips the test (exit 0)
# when wine is not installed.
for tool in wine wineserver; do
  command -v $tool >/dev/null || { echo "$(basename "$0"): skipped, $tool not found"; exit 0; }
done

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko prompts, no menu entries written into the real home, and
# no crash debugger: its dialog would wait for a click until the time-out,
# where a crashed program is to end with a status.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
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

# Makes the prefix. A crash neither shows wine's dialog nor starts a
# debugger, should the override above not hold.
wine_boot() {
  wine_run wineboot -i &&
    wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    wine_run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d '' /f
}
