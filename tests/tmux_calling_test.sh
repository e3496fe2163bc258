#!/bin/sh
# Real-terminal test of calling: orvantis runs in a tmux pane on a fresh demo
# data directory; a call list is made and filled with three clients, the
# first is called through Call List Control and the call wrapped up, and the
# history window of that client shows the call. Skips (exit 0) when tmux is
# not installed.
#
# usage: tmux_calling_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_calling_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_calling_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvcall-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
[ "$(tm show-options -gv default-terminal)" = "$PANE_TERM" ] || fail "the pane is not $PANE_TERM"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"

# Column 2: N, a new call list; P, fill it: A three times, Esc.
make_call_list TODAY 3

# Column 1, B: Call List Control; C: the call; Esc, S: wrap-up; E, O.
keys Left
keys -l "B"
wait_for "Call List Control" || fail "Call List Control did not appear"
keys -l "C"
wait_for "Calling the Client" || fail "the call did not start"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden on the client page of the call"
keys Escape
keys -l "S"
wait_for "End: Record the Call" || fail "no wrap-up menu"
keys -l "E"
wait_for "Type of Call:" || fail "no call-type question"
keys -l "O"
wait_for "Call List Control" || fail "not back in Call List Control"
keys -l "R"

# Column 3, S: find the called client by name, D: its pages, H: history.
keys Right
keys Right
keys -l "S"
keys -l "S"
keys -l "C"
keys -l "acme"
keys Enter
keys -l "D"
keys -l "H"
wait_for "Call History" || fail "the history window did not open"
TODAY=$(date +%m/%d/%y)
wait_for "$TODAY" || fail "the history window does not show today's call"
screen | grep -F "$TODAY" | grep -qF " DS " || fail "the call line lacks the user's initials"

# Out: Esc twice, Esc from the browse menu, then column 5, E, Y, 3.
keys Escape
keys Escape
keys Escape
keys Escape
keys Right
keys Right
keys -l "E"
keys -l "Y"
wait_for "Exit to:" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
echo "PASS"
