#!/usr/bin/env bash
# Builds everything and runs every test: once plainly (warnings as errors),
# once under AddressSanitizer and UBSan; then builds the Debian package of the
# program alone and checks it, and the plain `cmake --install`; then builds
# Windows and checks its programs and installer under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# Layout first: it takes seconds and says which files differ.
./scripts/format.sh --check

# Virtual-device folders left by killed runs.
find /tmp -maxdepth 1 -name 'umockdev.*' -mmin +60 -exec rm -rf {} + 2>/dev/null || true

jobs=$(nproc)
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B build -DVT_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure

# The fuzz targets, briefly (by hand for longer: fuzz/run.sh 600).
mkdir -p build-fuzz
if ! ./fuzz/run.sh 20 >build-fuzz/run.log 2>&1; then
  tail -n 40 build-fuzz/run.log
  exit 1
fi
echo "fuzz: save-game reader and known-dump list reader ran 20 s each without a fault"

cmake -S . -B build-asan -DVT_WERROR=ON -DVT_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure

# The program alone, as packaged: built without any test dependency, the
# package unpacked into a scratch root and checked; then `cmake --install`.
deb=$(./scripts/package.sh build-package)
if grep -qE '^(GTest_DIR|UMOCKDEV_FOUND|X11_X11_LIB):' build-package/CMakeCache.txt; then
  echo "FAIL: the build without tests looked for test dependencies"
  exit 1
fi
./scripts/check-package.sh "$deb"
./scripts/check-install.sh build

# Windows: cross-built here (the libraries once, into a cache), then the
# programs and the installer under wine, against the Linux build.
./scripts/build-windows.sh --with-tests >/dev/null
stage=$(ls -d build-windows/stage/vanterra-*-windows-x64)
# The sums name the zip and the installer of this build, and match them.
version=${stage##*/vanterra-}
version=${version%-windows-x64}
[ "$(cut -d' ' -f3 out/SHA256SUMS | sort)" = \
  "$(printf '%s\n' "vanterra-$version-setup.exe" "vanterra-$version-windows-x64.zip")" ] ||
  { echo "FAIL: out/SHA256SUMS: $(cat out/SHA256SUMS)"; exit 1; }
(cd out && sha256sum --quiet -c SHA256SUMS)
./tests/windows/test_programs.sh "$stage" build
# The unit and GUI suites, and the command line's end-to-end cases through
# the in-process twin, all under wine.
./tests/windows/test_suites.sh build-windows
./tests/windows/test_cli_cases.sh build-windows
./tests/windows/test_paths.sh build-windows
./tests/windows/test_installer.sh "$stage"
