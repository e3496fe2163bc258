#!/usr/bin/env bash
# Runs installed programs headlessly as a new office would on its first
# day, in an empty folder: orva's first run takes the installed folder
# with Enter alone, orvautil makes the client file, orvantis adds a client
# and orva prints the client list report to the spool folder.
# Usage: smoke-installed.sh BINDIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "smoke test: $*" >&2; exit 1; }
run() {  # run PROGRAM KEYS: the program headless, the last screen in screen.txt
  printf '%s' "$2" >keys.txt
  ORVA_KEYS=keys.txt ORVA_SCREEN=screen.txt ORVA_CLOCK="2027-01-04 09:00:00" \
    XDG_CONFIG_HOME="$work/config" "$bin/$1" </dev/null >/dev/null 2>&1 || true
}

run orva 'e<Enter><Enter><Esc>y'
[ -f ORVAFILE.DAT ] || fail "orva's first run wrote no files table"
[ -f ORVACNTR.DAT ] || fail "orva's first run copied no starting files"
"$bin/orvautil" create CLIENTS.BTR >/dev/null || fail "orvautil create failed"
run orvantis 'ANEW;CLIENT<Enter>312-555-0000<Esc>S'
"$bin/orvautil" get CLIENTS.BTR 1001 | grep -q 'NEW;CLIENT' || fail "the client was not added"
run orva '<Left>cz<Enter>'
job="$(ls PRINT/LPT1-* 2>/dev/null | head -1)"
[ -n "$job" ] || fail "the client list report printed nothing"
grep -q 'CLIENT LIST REPORT' "$job" || fail "the job is not the client list report"
grep -q 'NEW;CLIENT' "$job" || fail "the client is not in the report"
echo "smoke test of $bin: ok"
