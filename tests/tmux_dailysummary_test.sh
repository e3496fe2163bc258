#!/bin/sh
# Real-terminal test of the daily call summary: orvantis runs in a tmux pane
# on a fresh demo data directory; two calls are made from a call list and
# wrapped up, then Reports, D prints the summary in date and time order and
# the job is looked for in the spool folder. Skips (exit 0) when tmux is not
# installed.
#
# usage: tmux_dailysummary_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_dailysummary_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_dailysummary_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvdaily-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20
# This station's printer is the spool folder PRINT of the data directory.
printf 'LPT1=spool:PRINT\n' >"$DATA/devices.dat"

new_pane "cd '$DATA' && ORVA_DEVICES='$DATA/devices.dat' '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"

# Column 2: N, a new call list; P, fill it with two clients.
make_call_list TODAY 2

# Column 1, B: Call List Control; two calls, each wrapped up with type O.
keys Left
keys -l "B"
wait_for "Call List Control" || fail "Call List Control did not appear"
for call in 1 2; do
  keys -l "C"
  wait_for "Calling the Client" || fail "call $call did not start"
  keys Escape
  keys -l "S"
  wait_for "End: Record the Call" || fail "no wrap-up menu for call $call"
  keys -l "E"
  wait_for "Type of Call:" || fail "no call-type question for call $call"
  keys -l "O"
  if [ "$call" = 1 ]; then
    wait_for "Call List Control" || fail "not back in Call List Control after call 1"
  fi
done
# The list is done after the second call.
wait_for "All Clients in Call List called" || fail "the list is not done after two calls"
keys Space
wait_for "Main Menu" || fail "not back in the main menu"
sleep 0.3

# Column 4, D: the daily summary by date and time; keep the log.
keys Right
keys Right
keys Right
keys -l "D"
wait_for "[A]lpha by Client name   or  [D]ate and Time order" || fail "no order question"
keys -l "D"
wait_for "Press <enter> to begin  <Esc> to abort" || fail "no begin question"
keys Enter
wait_for "Clear the Daily Summary File (Y/N)?" || fail "no clear question"
keys -l "N"

JOB=$(ls "$DATA"/PRINT/LPT1-*.PRN 2>/dev/null | head -n 1)
[ -n "$JOB" ] || fail "no job in the spool folder"
[ "$(ls "$DATA"/PRINT | wc -l)" -eq 1 ] || fail "more than the one job in the spool folder"
grep -q "Daily Call Summary" "$JOB" || fail "the job is not the daily summary"
TODAY=$(date +%m/%d/%y)
[ "$(grep -c "  $TODAY  " "$JOB")" -eq 2 ] || fail "the job does not hold the two calls"
grep -q "Total number of calls:              2 " "$JOB" || fail "the statistics do not count two calls"

# Out: column 5, E, Y, 3.
keys Right
keys -l "E"
keys -l "Y"
wait_for "Exit to:" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
echo "PASS"
