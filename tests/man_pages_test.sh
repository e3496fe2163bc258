#!/bin/sh
# Every manual page of the build reads without a warning from man (groff's
# warnings about the page's roff), and the pages that must be there are.
# Usage: man_pages_test.sh MAN_FOLDER
set -eu
status=0
for page in orvantis.1 orva.1 orvautil.1 orvadev.dat.5; do
  [ -f "$1/$page" ] || { echo "FAIL: no manual page $page"; status=1; }
done
for page in "$1"/*.[0-9]; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: $warnings"
    status=1
  fi
done
# orvautil(1) names every command orvautil help lists.
if [ -n "${2:-}" ]; then
  page=$(MANWIDTH=200 man -l "$1/orvautil.1" 2>/dev/null)
  for c in $("$2" help | sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p'); do
    echo "$page" | grep -q "orvautil $c" || { echo "FAIL: orvautil(1) lacks $c"; status=1; }
  done
fi
[ "$status" -eq 0 ] && echo "manual pages: ok"
exit "$status"
