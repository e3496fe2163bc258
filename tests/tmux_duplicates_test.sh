#!/bin/sh
# Real-terminal test of the duplicates screen: orvantis runs in a tmux pane
# on a demo data directory into which orvautil has imported one client a
# second time; the options of column 3 open the duplicates screen (D), the
# pair is opened side by side, merged after the question, and the
# survivor keeps the newest ten calls of the two.
# Skips (exit 0) when tmux is not installed.
#
# usage: tmux_duplicates_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_duplicates_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_duplicates_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvdup-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

# D000003 entered again: its name, phone (written with dots), zip and ten
# calls of its own, so that the two have more than ten together.
field() { (cd "$DATA" && "$UTIL" get CLIENTS.BTR D000003) | sed -n "$1p" | cut -f2; }
NAME=$(field 1)
PHONE=$(field 2 | tr - .)
ZIP=$(field 25)
{
  printf 'Client Name,Phone 1,Zip,Account Number'
  i=1
  while [ $i -le 10 ]; do printf ',Call %d' "$i"; i=$((i + 1)); done
  printf '\r\n"%s",%s,%s,X1' "$NAME" "$PHONE" "$ZIP"
  i=1
  while [ $i -le 10 ]; do printf ',01/%02d/27  09:00  005 TST again %d' "$i" "$i"; i=$((i + 1)); done
  printf '\r\n'
} >"$DATA/AGAIN.CSV"
{
  printf 'Client Name = 1\nPhone 1 = 2\nZip = 25\nAccount Number = 12\n'
  i=1
  while [ $i -le 10 ]; do printf 'Call %d = %d\n' "$i" $((54 + i)); i=$((i + 1)); done
} >"$DATA/AGAIN.MAP"
(cd "$DATA" && "$UTIL" import-csv CLIENTS.BTR AGAIN.CSV --map AGAIN.MAP --report R.RPT) \
  >"$DATA/IMPORT.OUT" 2>&1 || fail "the import failed: $(cat "$DATA/IMPORT.OUT")"
grep -q "possible duplicate of D000003" "$DATA/R.RPT" || fail "the report names no duplicate"

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"

# Column 3, O: the options end in [D]uplicates; D opens the list.
keys -l "O"
wait_for "[D]uplicates" || fail "the options do not offer the duplicates"
keys -l "D"
wait_for "Possible Duplicates" || fail "no duplicates screen"
screen | grep -qF "1 pair, page 1 of 1" || fail "the pair is not counted"
screen | grep -qF "same phone" || fail "the reasons are not shown"

# Enter: the pair side by side; the stays column and the call lines.
keys Enter
wait_for "Merge Two Clients" || fail "Enter opened no pair"
screen | grep -qF "Stays: " || fail "no column of the client that stays"
screen | grep -qF "Call lines: " || fail "the call lines are not counted"
keys -l "M"
wait_for "(Y/N)?" || fail "the merge does not ask first"
keys -l "Y"
wait_for "Merged: " || fail "the merge did not say it merged"
keys Space
wait_for "No clients that may be one client entered twice" || fail "the pair is still listed"
keys Space

(cd "$DATA" && "$UTIL" duplicates) | grep -q "^0 possible duplicate pairs" ||
  fail "orvautil still finds the pair"
(cd "$DATA" && "$UTIL" walk CLIENTS.BTR A) | grep -q "^X1 " && fail "the merged-away client is still in the file"
screen | grep -qF "EXIT STATUS" && fail "the program ended"
(cd "$DATA" && "$UTIL" get CLIENTS.BTR D000003) | grep -q "^64	01/10/27" ||
  fail "the survivor's newest call is not the other client's last one"
keys Right Right
keys -l "E"
wait_for "Are you sure" || fail "no exit question"
keys -l "Y"
wait_for "Exit to:" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end cleanly"
echo "PASS"
