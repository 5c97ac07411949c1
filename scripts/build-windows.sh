#!/usr/bin/env bash
# Builds Vanterra for 64-bit Windows on Debian: installs the cross tools,
# builds the libraries once (scripts/windows-deps.sh, reused while their
# versions hold), cross-builds both programs statically into build-windows/
# and writes out/vanterra-VERSION-windows-x64.zip, the installer
# out/vanterra-VERSION-setup.exe and their sums, out/SHA256SUMS. Prints the
# archive's path. With
# --with-tests the same tree also holds the emulator's twin and the test
# suites for wine (tests/windows/); what is shipped does not change.
#
#   scripts/build-windows.sh [--with-tests] [--fltk ARCHIVE_OR_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows

log() { echo "build-windows: $*" >&2; }

testing=OFF
deps_args=()
for arg in "$@"; do
  if [ "$arg" = --with-tests ]; then testing=ON; else deps_args+=("$arg"); fi
done

./scripts/install-deps.sh --windows >&2
deps=$(./scripts/windows-deps.sh "${deps_args[@]}")

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVT_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=$testing \
  -DVT_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >&2

# Static: nothing but Windows' own DLLs may be named.
for exe in "$build"/vanterra.exe "$build"/vanterra-cli.exe; do
  x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | while read -r dll; do
    case ${dll,,} in
      kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | comctl32.dll | comdlg32.dll | \
        msvcrt.dll | ole32.dll | oleaut32.dll | shell32.dll | ws2_32.dll | imm32.dll | \
        winmm.dll | version.dll | setupapi.dll) ;;
      *) log "$exe needs $dll, which Windows does not have"; exit 1 ;;
    esac
  done
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=vanterra-$version-windows-x64
stage=$build/stage/$name
rm -rf "$build/stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

mkdir -p out
rm -f "out/$name.zip"
(cd "$build/stage" && zip -qr -X "../../out/$name.zip" "$name")
log "out/$name.zip"

# The installer ships what the zip holds.
./scripts/windows-installer.sh "$stage" "$version" "out/vanterra-$version-setup.exe" >/dev/null
log "out/vanterra-$version-setup.exe"

# Nothing is signed: the sums let a download be checked (the README says how).
(cd out && sha256sum "$name.zip" "vanterra-$version-setup.exe" >SHA256SUMS)
log "out/SHA256SUMS"

echo "out/$name.zip"
