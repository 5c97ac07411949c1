#!/usr/bin/env bash
# Builds the save-game reader's fuzz target with clang's libFuzzer under
# AddressSanitizer and UBSan, straight from the reader's sources, and runs it.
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

clang++ -std=c++17 -g -O1 -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/savegame_reader_fuzz.cpp ops/savegame_file.cpp ops/input_file.cpp ops/file_reason.cpp link/log.cpp \
  platform/files_posix.cpp \
  -o "$out/savegame_reader_fuzz"

"$out/savegame_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=1 "$@" "$out/corpus" fuzz/corpus
