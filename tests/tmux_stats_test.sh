#!/bin/sh
# Real-terminal test of the call statistics screen: orvantis runs in a tmux
# pane on a fresh demo data directory whose call archive is filled from the
# clients' call histories; Reports, T: a range, the funnel with its bars of
# block characters and the same totals as orvautil stats, the calls by
# salesperson, a range without calls, then back to the main menu. Skips
# (exit 0) when tmux is not installed.
#
# usage: tmux_stats_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_stats_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_stats_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvstats-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 40
(cd "$DATA" && "$UTIL" archive-import CLIENTS.BTR >/dev/null) || fail "archive-import"
TOTALS=$(cd "$DATA" && "$UTIL" stats 2020-01-01 2030-12-31 | sed -n 's/^Funnel: \([0-9]*\) calls > \([0-9]*\) contacts.*/\1 calls   \2 contacts/p')
[ -n "$TOTALS" ] || fail "orvautil stats gave no funnel"

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"
sleep 0.3

# Column 4, T (a key of the column only).
keys Right
keys -l "T"
wait_for "Call Statistics" || fail "T did not open the statistics"
keys -l "01/01/20"
keys Enter
keys -l "12/31/30"
keys Enter Enter Enter Enter Enter
wait_for "funnel" || fail "no funnel after the form"
screen | grep -qF "$TOTALS" || fail "the totals are not those of orvautil stats ($TOTALS)"
screen | grep -q "^│ calls       █" || fail "no bar of full blocks for the calls"

keys -l "S"
wait_for "salesperson calls" || fail "S did not group by salesperson"
screen | grep -q "█.* [0-9][0-9]*  *[0-9.]*%" || fail "no bar with its numbers by salesperson"

# N: a range of 2019 only, without calls: zeros, no fault.
keys -l "N"
keys -l "01/01/19"
keys Enter
keys -l "12/31/19"
keys Enter Enter Enter Enter Enter
wait_for "0 calls   0 contacts (-)" || fail "a range without calls does not show zeros"
wait_for "(no calls from 01/01/19 to 12/31/19)" || fail "no empty chart by salesperson"

keys Escape
wait_for "Daily Call Summary" || fail "Esc did not go back to the Reports column"
keys Right
keys -l "E"
keys -l "Y"
wait_for "Exit to:" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
echo "PASS"
