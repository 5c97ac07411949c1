#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under AddressSanitizer and
# UBSan (the build's VT_FUZZ option) and runs each in turn: the save-game
# reader, then the reader of the lists of known dumps.
#   fuzz/run.sh [seconds] [more libFuzzer options...]
# Seconds, for each target, default to 20 (the test script's short run). New
# inputs go to the build folder's corpora, never into fuzz/; a crash leaves
# its input there as crash-* and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
out=${FUZZ_BUILD_DIR:-build-fuzz}

# The build's own targets and include folders, compiled by clang with the
# fuzzer's instrumentation (VT_FUZZ).
cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVT_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-g -O1" -DCMAKE_C_FLAGS="-g -O1" >/dev/null
cmake --build "$out" --target savegame_reader_fuzz dump_list_reader_fuzz -j"$(nproc)" >/dev/null

# target, its seeds in fuzz/, the largest input it is given
run() {
  mkdir -p "$out/corpus-$1"
  "$out/fuzz/$1" -max_total_time="$seconds" -max_len="$3" -timeout=10 \
    -artifact_prefix="$out/$1-" -print_final_stats=1 "${extra[@]}" "$out/corpus-$1" "fuzz/$2"
}
extra=("$@")
run savegame_reader_fuzz corpus 8192
run dump_list_reader_fuzz corpus-dump-lists 16384
