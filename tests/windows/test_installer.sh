#!/usr/bin/env bash
# The Windows installer under wine, in a private prefix: a silent install puts
# the staged files, the Start-menu entries and the uninstall key in place; a
# second install goes where the first went; the GUI is offered under "Open
# with" for .ngp, .ngc and .ngf, and opens .ngp and .ngc where no other program
# does or where asked to (/MAKEDEFAULT); the silent uninstall removes all of
# it and nothing else, and gives an emulator back the type it owned.
#   tests/windows/test_installer.sh DIR
# DIR: the staging folder the zip is made from (it holds README-windows.txt),
# or the Windows build folder (vanterra.exe, vanterra-cli.exe, known-dumps),
# staged here with the repository's LICENSE and a stand-in README.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:?usage: $0 BUILD_OR_STAGE_DIR}
dir=$(cd "$dir" && pwd)

command -v makensis >/dev/null || { echo "test_installer: skipped, makensis not found"; exit 0; }
[ -f "$dir/vanterra.exe" ] || { echo "test_installer: no vanterra.exe in $dir" >&2; exit 2; }
source "$root/tests/windows/wine_common.sh"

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

wine_boot || { echo "FAIL: wineboot"; exit 1; }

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

# default_value KEY: the key's default value (empty when the key or the value
# is missing).
default_value() {
  local out
  out=$(timeout 60 wine reg query "HKLM\\Software\\Classes\\$1" /ve /reg:64 2>/dev/null) &&
    tr -d '\r' <<<"$out" | sed -n 's/^ *([^)]*) *REG_[A-Z_]* *//p' | grep -vxF '(value not set)'
}
# open_with EXT: the programs (ProgIDs) under EXT's "Open with", sorted, on one
# line.
open_with() {
  local out
  out=$(timeout 60 wine reg query "HKLM\\Software\\Classes\\$1\\OpenWithProgids" /reg:64 \
    2>/dev/null) && tr -d '\r' <<<"$out" | sed -n 's/^ \+\([^ (][^ ]*\) \+REG_.*/\1/p' | sort | xargs
}
class_exists() {
  timeout 60 wine reg query "HKLM\\Software\\Classes\\$1" /reg:64 >/dev/null 2>&1
}
PROGID=Vanterra.CartridgeFile
EMULATOR=Emulator.RomImage

# expect_type WHEN EXT DEFAULT OPEN_WITH: the program that opens EXT and the
# programs offered under its "Open with".
expect_type() {
  local when=$1 ext=$2 got
  got=$(default_value "$ext")
  [ "$got" = "$3" ] || fail "$when: $ext opens with '$got', expected '$3'"
  got=$(open_with "$ext")
  [ "$got" = "$4" ] || fail "$when: $ext is offered to '$got' under Open with, expected '$4'"
}
# expect_gone WHEN CLASS...: each of these keys of the classes is gone.
expect_gone() {
  local when=$1 key
  shift
  for key in "$@"; do
    class_exists "$key" && fail "$when: HKLM\\Software\\Classes\\$key is still there"
  done
}

# An emulator that owns .ngp, registered as such programs register.
add_emulator() {
  wine_run reg add "HKLM\\Software\\Classes\\$EMULATOR\\shell\\open\\command" /ve \
    /d '"C:\Emulator\emu.exe" "%1"' /f /reg:64 &&
    wine_run reg add 'HKLM\Software\Classes\.ngp' /ve /d "$EMULATOR" /f /reg:64 &&
    wine_run reg add 'HKLM\Software\Classes\.ngp\OpenWithProgids' /v "$EMULATOR" /f /reg:64 ||
    fail "registering the emulator"
}
# The emulator opens .ngp as before Vanterra came, with its class whole.
expect_emulator_intact() {
  expect_type "$1" .ngp "$EMULATOR" "$EMULATOR"
  class_exists "$EMULATOR\\shell\\open\\command" || fail "$1: the emulator's class is gone"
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
URLInfoAbout|https://vanterra.org/
HelpLink|$want_dir\\README-windows.txt
NoModify|0x1
NoRepair|0x1
EOF
# In KiB: the two programs alone take more than a MiB.
size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *//p' <<<"$values")
[ -n "$size" ] && [ $((size)) -gt 1024 ] || fail "uninstall key: EstimatedSize is '$size'"

# No program opened these types: the ROM images' become Vanterra's, the
# save-games' only offer it.
expect_type "install" .ngp "$PROGID" "$PROGID"
expect_type "install" .ngc "$PROGID" "$PROGID"
expect_type "install" .ngf "" "$PROGID"
open_command=$(default_value "$PROGID\\shell\\open\\command")
[ "$open_command" = "\"$want_dir\\vanterra.exe\" \"%1\"" ] ||
  fail "install: the open command is '$open_command'"

wine_run "$default_dir/uninstall.exe" /S || fail "uninstall: exit status"
expect_gone "uninstall" .ngp .ngc .ngf "$PROGID"
[ ! -e "$default_dir" ] || fail "uninstall: left $(cd "$default_dir" && find . | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "uninstall: left the Start-menu folder"
[ -z "$(key_values)" ] || fail "uninstall: the key is still there"

# An emulator owns .ngp: a silent install leaves it the default and offers
# Vanterra beside it; the uninstall leaves the emulator's association whole.
add_emulator
wine_run "$setup" /S || fail "install beside an emulator: exit status"
expect_type "install beside an emulator" .ngp "$EMULATOR" "$EMULATOR $PROGID"
expect_type "install beside an emulator" .ngc "$PROGID" "$PROGID"
wine_run "$default_dir/uninstall.exe" /S || fail "uninstall beside an emulator: exit status"
expect_emulator_intact "uninstall beside an emulator"
expect_gone "uninstall beside an emulator" .ngc .ngf "$PROGID"

# Asked to (/MAKEDEFAULT, the components page's tick), the install takes .ngp
# from the emulator, an update keeps it so, and the uninstall gives it back.
wine_run "$setup" /S /MAKEDEFAULT || fail "install as the default: exit status"
expect_type "install as the default" .ngp "$PROGID" "$EMULATOR $PROGID"
wine_run "$setup" /S || fail "update of an install as the default: exit status"
expect_type "update of an install as the default" .ngp "$PROGID" "$EMULATOR $PROGID"
wine_run "$default_dir/uninstall.exe" /S || fail "uninstall of the default: exit status"
expect_emulator_intact "uninstall of the default"
expect_gone "uninstall of the default" .ngc .ngf "$PROGID"
wine_run reg delete 'HKLM\Software\Classes\.ngp' /f /reg:64
wine_run reg delete "HKLM\\Software\\Classes\\$EMULATOR" /f /reg:64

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
