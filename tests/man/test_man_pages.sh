#!/usr/bin/env bash
# The manual pages keep up with the programs: every command of vanterra-cli
# (as its --help lists them and as the table of operations defines them) and
# every long option either program's --help names has an entry of its own in
# that program's page, a tagged paragraph whose tag starts with the name.
#   tests/man/test_man_pages.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# entries PAGE: the first word of each tag of the page's tagged paragraphs,
# with roff's escaped hyphens as hyphens.
entries() {
  awk 'prev == ".TP" && /^\.(B|BI|BR|I|IR) / {
         word = $2; gsub(/\\-/, "-", word); gsub(/"/, "", word); print word
       }
       { prev = $0 }' "$1"
}

# expect_entries PROGRAM PAGE WHAT NAME...: each NAME has an entry in PAGE.
expect_entries() {
  local program=$1 page=$2 what=$3 name
  shift 3
  local listed
  listed=$(entries "$page")
  for name in "$@"; do
    grep -qxF -- "$name" <<<"$listed" ||
      fail "$(basename "$page"): the $what '$name' of $program has no entry"
  done
}

# long_options TEXT: every --name in the text, once.
long_options() { grep -oE -- '--[a-z][a-z0-9-]*' <<<"$1" | sort -u; }

cli_page="$build/man/vanterra-cli.1"
gui_page="$build/man/vanterra.1"
for page in "$cli_page" "$gui_page"; do
  [ -s "$page" ] || fail "no page $page"
done

# vanterra-cli: the commands of its usage, the first word of each line of its
# "Commands:" list, and the long options anywhere in the usage.
cli_help=$("$build/vanterra-cli" --help) || fail "vanterra-cli --help failed"
mapfile -t help_commands < <(awk '/^Commands:$/ { on = 1; next }
                                  on && !/^  / { on = 0 }
                                  on && /^  [a-z]/ { print $1 }' <<<"$cli_help")
mapfile -t cli_options < <(long_options "$cli_help")
# The table of operations, whatever its layout: the name after each id.
mapfile -t table_commands < <(tr '\n' ' ' <"$root/ops/operations.cpp" |
  grep -oE 'OperationId::[A-Za-z]+, *"[a-z-]+"' | sed -E 's/.*"([a-z-]+)"/\1/')
# Parsing that finds nothing would let every page pass.
[ "${#help_commands[@]}" -ge 10 ] || fail "only ${#help_commands[@]} commands found in --help"
[ "${#table_commands[@]}" -ge 10 ] || fail "only ${#table_commands[@]} commands found in the table"
[ "${#cli_options[@]}" -ge 9 ] || fail "only ${#cli_options[@]} options found in --help"
mapfile -t commands < <(printf '%s\n' "${help_commands[@]}" "${table_commands[@]}" | sort -u)
expect_entries vanterra-cli "$cli_page" command "${commands[@]}"
expect_entries vanterra-cli "$cli_page" option "${cli_options[@]}"

# vanterra: the long options its --help names; it answers --help by itself,
# and with no display it can't open a window, so it never waits for one.
gui_help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$build/vanterra" --help </dev/null \
  2>/dev/null)
mapfile -t gui_options < <(long_options "$gui_help")
# A --help that lists nothing would let the page pass unread.
for option in --help --version; do
  printf '%s\n' "${gui_options[@]}" | grep -qxF -- "$option" ||
    fail "vanterra --help lists no $option: $gui_help"
done
expect_entries vanterra "$gui_page" option "${gui_options[@]}"

[ "$failures" -eq 0 ] && echo "test_man_pages: every command and option has its entry"
exit $((failures > 0))
