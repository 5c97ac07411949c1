#!/usr/bin/env bash
# On a terminal: the progress bar (percentage, rate, time left) goes to
# standard error, the log lines to standard output, untouched by the bar.
source "$(dirname "$0")/cli_common.sh"
skip_on_windows terminal "a Windows console is no pty: 'script' cannot give wine's program one" && finish

# `script` gives the run a terminal; its standard output goes to a file.
cli_command --cart official-4m -- backup tty.ngp
timeout 120 script -qfec "$(printf '%q ' "${cli_run[@]}")>terminal.out" \
  /dev/null </dev/null >terminal.tty 2>&1
status=$?
[ "$status" -eq 0 ] || fail "terminal: exit status $status; $(tail -c 300 terminal.tty)"
{
  startup_lines 0x81 "VANTERRA DEM"
  printf '%s\n' "Backing up ROM to 'tty.ngp'" "Backup done. Wrote 524288 bytes."
  cart_header_lines "VANTERRA DEM"
  sum_lines tty.ngp
  echo "Known dumps: not in the lists."
  echo "Dump report written to 'tty.ngp.txt'."
} | expect_stdout terminal
[ "$(stat -c %s tty.ngp 2>/dev/null)" = "$ROM_BYTES" ] || fail "terminal: no complete backup"

# Each drawing erases the line and writes the bar again in its place.
bar='\r\e\[KBacking up a ROM \[[#-]{20}\] +[0-9]{1,3}%  [0-9]+\.[0-9] [KM]iB/s  [0-9]+:[0-9]{2} left'
grep -Pq "$bar" terminal.tty ||
  fail "terminal: no progress bar with rate and time left: $(head -c 300 terminal.tty | cat -v)"
# Nothing but bars and erasures: no log line reached the terminal.
leftover=$(perl -pe 's/\r\e\[K(Backing up a ROM \[[^\r\n]*)?//g' terminal.tty)
[ -z "$leftover" ] ||
  fail "terminal: more than the bar on standard error: $(echo "$leftover" | cat -v | head -5)"
# The last drawing is erased when the bar closes.
tail -c 4 terminal.tty | od -An -c | grep -q '\\r 033   \[   K' ||
  fail "terminal: the bar was left on the screen: $(tail -c 20 terminal.tty | cat -v)"

finish
