#!/bin/sh
# Real-terminal test of the contact manager: orvantis runs in a tmux pane on a
# fresh demo data directory; a client is added on column 3, found again by
# name, and the program is left through the exit menu with "3". Checks the
# screens on the way and that the terminal is left clean; then that the
# message of the exit menu's "1" and "2", when the other program cannot be
# started, stays on the terminal after the program has ended. Skips (exit 0)
# when tmux is not installed.
#
# usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvantis-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 200

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
[ "$(tm show-options -gv default-terminal)" = "$PANE_TERM" ] || fail "the pane is not $PANE_TERM"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"

# Column 3, A: add a client.
keys -l "A"
wait_for "Add a New Client" || fail "the add screen did not appear"
keys -l "TMUX;TESTER"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden while the name is typed"
keys Enter
keys -l "555-0199"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden in the second field"
keys Escape
keys -l "S"
wait_for "Add a new client to the client file" || fail "not back at the main menu"

# S: show clients, S: find, C: by name.
keys -l "S"
keys -l "S"
keys -l "C"
keys -l "tmux"
keys Enter
wait_for "TMUX;TESTER" || fail "the new client was not found by name"
wait_for "555-0199" || fail "the phone number was not stored"
keys Escape

# Column 5, E, Y, then "3" in the exit menu.
keys Right
keys Right
keys -l "E"
wait_for "Are you sure (Y/N)?" || fail "no exit question"
keys -l "Y"
wait_for "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
[ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen was not left"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor was left hidden"
"$UTIL" walk "$DATA/CLIENTS.BTR" C | grep -q "TMUX;TESTER" || fail "the client is not in the file"
screen | grep -qF "Exit to:" && fail "the answered exit menu was left on the terminal"

# The exit menu's "1" and "2" when the system menu and the letter program
# cannot be started (a copy of the program with nothing beside it, no
# letter program on PATH): the message stays on the terminal after the end.
mkdir "$DATA/alone"
cp "$BIN" "$DATA/alone/orvantis"
for choice in "1:System Menu (ORVA.EXE) Not found...Exit to DOS Completed" \
              "2:Letter program (QUILLO) could not be started"; do
  key=${choice%%:*}
  message=${choice#*:}
  # A new window of the session (the pane's terminal type is the server's
  # option); it becomes the one "cm" names.
  tm new-window -t cm "cd '$DATA' && PATH=/usr/bin:/bin '$DATA/alone/orvantis'; echo \"EXIT STATUS \$?\"; sleep 600"
  wait_for "Add a new client to the client file" || fail "the main menu did not appear"
  keys Right
  keys Right
  keys -l "E"
  keys -l "Y"
  wait_for "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail "no exit menu"
  keys -l "$key"
  wait_for "EXIT STATUS 1" || fail "exit choice $key did not end the program with status 1"
  [ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen was not left"
  screen | grep -qF "$message" || fail "the message of exit choice $key is not on the terminal"
done
echo "PASS"
