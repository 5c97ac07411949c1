#!/usr/bin/env bash
# Builds the save-game reader's fuzz target with clang's libFuzzer under
# AddressSanitizer and UBSan (the build's VT_FUZZ option), and runs it.
#   fuzz/run.sh [seconds] [more libFuzzer options...]
# Seconds default to 20 (the test script's short run). New inputs go to the
# build folder's corpus, never into fuzz/corpus; a crash leaves its input
# there as crash-* and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
out=${FUZZ_BUILD_DIR:-build-fuzz}
mkdir -p "$out/corpus"

# The build's own targets and include folders, compiled by clang with the
# fuzzer's instrumentation (VT_FUZZ).
cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVT_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-g -O1" -DCMAKE_C_FLAGS="-g -O1" >/dev/null
cmake --build "$out" --target savegame_reader_fuzz -j"$(nproc)" >/dev/null

"$out/fuzz/savegame_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=1 "$@" "$out/corpus" fuzz/corpus
