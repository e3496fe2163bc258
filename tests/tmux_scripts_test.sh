#!/bin/sh
# Real-terminal test of the script and bulletin board editing: orva runs in
# a tmux pane on a fresh data directory; section 4 names script 2, makes it
# the active script, creates its file on request, turns round from page 1
# to 99 and back, writes a line on page 1 and quits from the page commands,
# and writes the bulletin board. The files are checked, and the contact
# manager, started from the menu, shows the bulletin board as typed. Skips
# (exit 0) when tmux is not installed.
#
# usage: tmux_scripts_test.sh PATH-TO-orva PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_scripts_test.sh PATH-TO-orva PATH-TO-orvautil}
UTIL=${2:?usage: tmux_scripts_test.sh PATH-TO-orva PATH-TO-orvautil}
SOCKET="orvscripts-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
[ "$(tm show-options -gv default-terminal)" = "$PANE_TERM" ] || fail "the pane is not $PANE_TERM"
wait_for "Proceed to ORVANTIS" || fail "the menu did not open on section 3"
keys Right
wait_for "Update Script Pages" || fail "section 4 did not open"

# N: script 2 gets a name.
keys -l "n"
wait_for "Names for Your Scripts" || fail "the names did not appear"
keys Down
keys -l "RENEWALS"
keys Escape
wait_for "Update Script Pages" || fail "not back on the menu after the names"

# A: script 2 becomes the active one.
keys -l "a"
wait_for "Move cursor to Script desired and Press [Esc]" || fail "no hint for the choice"
wait_for "Choose the Active Script" || fail "the choice did not appear"
keys Down
keys Escape
wait_for "Update Script Pages" || fail "not back on the menu after the choice"

# U: its file is made on request; page 1 to 99 and back; a line typed; Q.
keys -l "u"
wait_for "Script file Not found...Create it (Y/N)?" || fail "no question for the new file"
keys -l "y"
wait_for "SCRIPTS:   SCRIPT99.S2" || fail "the editor is not on script 2"
wait_for "Page 1 is empty." || fail "page 1 of a fresh script"
keys PageDown
wait_for "Page 99 is empty." || fail "PgDn on page 1 did not go to page 99"
keys PageUp
wait_for "Page 1 is empty." || fail "PgUp on page 99 did not go to page 1"
for i in 1 2 3 4 5 6 7; do keys Enter; done
keys F3
keys -l "HELLO FROM THE OFFICE"
keys Escape
wait_for "Page Commands" || fail "no page commands"
keys -l "q"
wait_for "Update Script Pages" || fail "Q did not go back to the menu"

# W: the bulletin board.
keys -l "w"
wait_for "Bulletin Board" || fail "the bulletin board did not appear"
keys F3
keys -l "MEETING AT NINE"
keys Escape
wait_for "Update Script Pages" || fail "not back on the menu after the bulletin board"

[ "$(sed -n '1p' "$DATA/SCRIPT99.DAT" | tr -d '\r')" = 2 ] || fail "script 2 is not active"
[ "$(sed -n '3p' "$DATA/SCRIPT99.DAT" | tr -d '\r')" = RENEWALS ] || fail "script 2 has no name"
[ "$(wc -c <"$DATA/SCRIPT99.S2")" -eq 39897 ] || fail "SCRIPT99.S2 is not 99 pages"
[ "$(dd if="$DATA/SCRIPT99.S2" bs=1 skip=12 count=21 2>/dev/null)" = "HELLO FROM THE OFFICE" ] ||
  fail "page 1 does not hold the line typed"
[ "$(dd if="$DATA/MESSAGE.DAT" bs=1 count=27 2>/dev/null)" = "            MEETING AT NINE" ] ||
  fail "the bulletin board does not hold the line typed, fields 1 to 7 blank"

# The contact manager shows the board (column 2, L); then it is left.
keys Left
keys -l "p"
wait_for "Add a new client to the client file" || fail "the contact manager did not start"
keys Left
keys -l "L"
wait_for "[Esc] to exit" || fail "the bulletin board did not open in the contact manager"
wait_for "MEETING AT NINE" || fail "the contact manager does not show the board as typed"
keys Escape
keys Right
keys Right
keys Right
keys -l "E"
wait_for "Are you sure (Y/N)?" || fail "no exit question"
keys -l "Y"
wait_for "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the contact manager did not end with status 0"
echo "PASS"
