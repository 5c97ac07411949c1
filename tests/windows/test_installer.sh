#!/usr/bin/env bash
# The Windows installer under wine, in a private prefix: a silent install puts
# the staged files, the Start-menu entries and the uninstall key in place; a
# second install goes where the first went; the silent uninstall removes all
# of it and nothing else.
#   tests/windows/test_installer.sh DIR
# DIR: the staging folder the zip is made from (it holds README-windows.txt),
# or the Windows build folder (vanterra.exe, vanterra-cli.exe, known-dumps),
# staged here with the repository's LICENSE and a stand-in README.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:?usage: $0 BUILD_OR_STAGE_DIR}
dir=$(cd "$dir" && pwd)

for tool in wine wineserver makensis; do
  command -v $tool >/dev/null || { echo "test_installer: skipped, $tool not found"; exit 0; }
done
[ -f "$dir/vanterra.exe" ] || { echo "test_installer: no vanterra.exe in $dir" >&2; exit 2; }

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

stage=$dir
if [ ! -f "$dir/README-windows.txt" ]; then
  stage="$work/stage"
  mkdir -p "$stage"
  cp -r "$dir/vanterra.exe" "$dir/vanterra-cli.exe" "$dir/known-dumps" "$root/LICENSE" "$stage/"
  echo "stand-in" >"$stage/README-windows.txt"
fi

VERSION=9.8.7
setup="$work/vanterra-$VERSION-setup.exe"
"$root/scripts/windows-installer.sh" "$stage" "$VERSION" "$setup" >/dev/null ||
  { echo "FAIL: makensis"; exit 1; }
file -b "$setup" | grep -q '^PE32' || fail "setup: not a PE: $(file -b "$setup")"

# wine returns when the program ends; an uninstaller copies itself and runs
# on, so each step also waits for the prefix to go idle.
wine_run() {
  timeout 120 wine "$@" >/dev/null 2>&1
  local status=$?
  timeout 60 wineserver -w
  return $status
}
wine_run wineboot -i || { echo "FAIL: wineboot"; exit 1; }

drive="$WINEPREFIX/drive_c"
default_dir="$drive/Program Files/Vanterra"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Vanterra"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vanterra'

# The uninstall key's values as "NAME    REG_TYPE    DATA" lines; empty when
# it is missing.
key_values() {
  local out
  out=$(timeout 60 wine reg query "$KEY" /reg:64 2>/dev/null) && tr -d '\r' <<<"$out"
}

# installed_as_staged FOLDER: every staged file there, byte for byte, and
# nothing else but the uninstaller.
installed_as_staged() {
  local folder=$1 staged installed
  staged=$(cd "$stage" && find . -type f | sort)
  installed=$(cd "$folder" && find . -type f ! -path ./uninstall.exe | sort)
  [ "$staged" = "$installed" ] ||
    fail "install: files differ from the stage: $(diff <(echo "$staged") <(echo "$installed") |
      tr '\n' ' ')"
  (cd "$stage" && find . -type f) | while read -r f; do
    cmp -s "$stage/$f" "$folder/$f" || echo "$f"
  done | grep -q . && fail "install: a file's bytes differ from the stage"
  [ -f "$folder/uninstall.exe" ] || fail "install: no uninstaller"
}

wine_run "$setup" /S || fail "install: exit status"
installed_as_staged "$default_dir"
for link in "Vanterra.lnk" "Vanterra command prompt.lnk"; do
  [ -f "$menu/$link" ] || fail "install: no Start-menu entry $link"
done
want_dir='C:\Program Files\Vanterra'
values=$(key_values)
while IFS='|' read -r name value; do
  got=$(sed -n "s/^ *$name *REG_[A-Z_]* *//p" <<<"$values")
  [ "$got" = "$value" ] || fail "uninstall key: $name is '$got', expected '$value'"
done <<EOF
DisplayName|Vanterra
DisplayVersion|$VERSION
Publisher|Vanterra developers
InstallLocation|$want_dir
UninstallString|"$want_dir\\uninstall.exe"
NoModify|0x1
NoRepair|0x1
EOF

wine_run "$default_dir/uninstall.exe" /S || fail "uninstall: exit status"
[ ! -e "$default_dir" ] || fail "uninstall: left $(cd "$default_dir" && find . | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "uninstall: left the Start-menu folder"
[ -z "$(key_values)" ] || fail "uninstall: the key is still there"

# A folder of the user's choice: an update goes there too, and the uninstaller
# leaves what the user put beside the programs.
chosen="$drive/Games/Vanterra"
wine_run "$setup" /S '/D=C:\Games\Vanterra' || fail "install into a chosen folder: exit status"
wine_run "$setup" /S || fail "update: exit status"
installed_as_staged "$chosen"
[ ! -e "$default_dir" ] ||
  fail "update: installed into Program Files, not where the first install went"
echo mine >"$chosen/notes.txt"
wine_run "$chosen/uninstall.exe" /S || fail "uninstall from a chosen folder: exit status"
left=$(cd "$chosen" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./notes.txt " ] ||
  fail "uninstall from a chosen folder: left '$left', expected the user's notes.txt alone"

[ "$failures" -eq 0 ] && echo "test_installer: all checks passed"
exit $((failures > 0))
