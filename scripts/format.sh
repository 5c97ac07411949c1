#!/usr/bin/env bash
# Formats the C and C++ sources with the repository's .clang-format.
#   scripts/format.sh           format every source file in place
#   scripts/format.sh --check   change nothing; list the files clang-format would
#                               change and exit 1 if there are any
# CLANG_FORMAT names another binary; the style is tuned for clang-format 14,
# and other versions lay out a few constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/format.sh [--check]" >&2; exit 2; }
check=false
case $# in
  0) ;;
  1) [ "$1" = --check ] && check=true || usage ;;
  *) usage ;;
esac

cf=${CLANG_FORMAT:-clang-format}
command -v "$cf" >/dev/null || { echo "format: $cf not found (scripts/install-deps.sh)" >&2; exit 2; }
"$cf" --version | grep -q 'version 14\.' ||
  echo "format: $("$cf" --version) is not clang-format 14; results may differ" >&2

mapfile -t files < <(find app cli ops cart link platform sim tests bench fuzz -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)

if ! $check; then
  "$cf" -i --style=file "${files[@]}"
  exit 0
fi

changed=0
for f in "${files[@]}"; do
  if ! "$cf" --style=file "$f" | cmp -s "$f" -; then
    echo "$f"
    changed=$((changed + 1))
  fi
done
if [ "$changed" -gt 0 ]; then
  echo "format: $changed file(s) differ from .clang-format; run scripts/format.sh" >&2
  exit 1
fi
echo "format: all ${#files[@]} files match .clang-format"
