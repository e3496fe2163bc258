#!/bin/sh
# Real-terminal test of the system menu and the chaining of the two
# programs: orva runs in a tmux pane on a fresh data directory, starts the
# contact manager with "P", the contact manager's exit menu starts orva
# again with "1", and orva is ended from section 7. Checks the screens on
# the way and that the terminal is left clean with the closing message on
# it. Then the first start in an empty folder (the pathway question, the
# copy of the starting files, the menu) and a missing contact manager (its
# message, Esc back to the menu). Skips (exit 0) when tmux is not installed.
#
# usage: tmux_orva_test.sh PATH-TO-orva PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_orva_test.sh PATH-TO-orva PATH-TO-orvautil}
UTIL=${2:?usage: tmux_orva_test.sh PATH-TO-orva PATH-TO-orvautil}
SOCKET="orva-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
[ "$(tm show-options -gv default-terminal)" = "$PANE_TERM" ] || fail "the pane is not $PANE_TERM"
wait_for "ORVANTIS(tm) System Menu" || fail "the system menu did not appear"
wait_for "Proceed to ORVANTIS" || fail "the menu did not open on section 3"

# Right on section 7 wraps to section 1; Esc does nothing.
for k in Right Right Right Right; do keys $k; done
wait_for "Leave the Orvantis" || fail "section 7 did not open"
keys Right
wait_for "System Configuration" || fail "Right on section 7 did not wrap to section 1"
keys Escape
wait_for "System Configuration" || fail "Esc left the menu"
keys Left
keys Left
keys Left
keys Left
keys Left
wait_for "Proceed to ORVANTIS" || fail "not back on section 3"

# P: the contact manager in place of the system menu.
keys -l "p"
wait_for "Add a new client to the client file" || fail "the contact manager did not start"
keys Right
keys Right
keys -l "E"
wait_for "Are you sure (Y/N)?" || fail "no exit question"
keys -l "Y"
wait_for "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail "no exit menu"
keys -l "1"
wait_for "ORVANTIS(tm) System Menu" || fail "the exit menu's 1 did not start the system menu"
wait_for "Proceed to ORVANTIS" || fail "the system menu did not open on section 3"
screen | grep -qF "Exit to:" && fail "the contact manager's exit menu was left on the screen"

# Section 7, E: the end.
end_system_menu clean "Proceed to ORVANTIS"

# The first start in an empty folder: E, the pathway to the installation
# (here the data directory above), the starting files copied, the
# files-table screen, the menu.
mkdir "$DATA/new"
tm new-window -t cm "cd '$DATA/new' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Location of Files List not found" || fail "no question for the missing files table"
keys -l "e"
wait_for "Pathway: " || fail "no pathway question"
keys -l "../"
keys Enter
wait_for "Starting files copied from ../ into this folder:" || fail "the copy was not shown"
wait_for "ORVACNTR.DAT" || fail "the control file was not copied"
keys Enter
# The files-table screen opens first; leave it as it is.
i=0
while [ $i -lt 10 ] && ! screen | grep -qF "Proceed to ORVANTIS"; do
  keys Escape
  keys -l "N"
  i=$((i + 1))
done
screen | grep -qF "Proceed to ORVANTIS" || fail "the menu did not follow the files-table screen"
[ -f "$DATA/new/ORVAFILE.DAT" ] || fail "no files table was written"
[ -f "$DATA/new/ORVAMENU.WIN" ] && fail "the window file was copied"
keys Left
keys Left
keys Left
keys -l "e"
wait_for "EXIT STATUS 0" || fail "the first run did not end with status 0"

# A missing contact manager: its message, another key tries again, Esc
# returns to the menu.
mkdir "$DATA/alone"
cp "$BIN" "$DATA/alone/orva"
tm new-window -t cm "cd '$DATA' && PATH=/usr/bin:/bin '$DATA/alone/orva'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Proceed to ORVANTIS" || fail "the system menu did not appear"
keys Enter
wait_for "ORVANTIS.EXE is Missing...press [Esc]" || fail "no message for the missing program"
[ "$(pane_flag alternate_on)" = 1 ] || fail "the screen was not taken back after the failed start"
keys -l "x"
wait_for "ORVANTIS.EXE is Missing...press [Esc]" || fail "no message after the retry"
keys Escape
sleep 0.3
screen | grep -qF "ORVANTIS.EXE is Missing" && fail "Esc did not return to the menu"
wait_for "Proceed to ORVANTIS" || fail "the menu is not back"
end_system_menu
echo "PASS"
