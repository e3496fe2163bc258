#!/bin/sh
# Real-terminal test of the client file functions of the system menu
# (section 3 F): orva runs in a tmux pane on a fresh data directory of 20
# clients; the client file is exported to an ASCII file, a new client file
# is created, the ASCII file is loaded back into the client file (every
# record a duplicate), and orva is ended. Checks the screens on the way,
# the files made, and that the terminal is left clean. Skips (exit 0) when
# tmux is not installed.
#
# usage: tmux_transfer_test.sh PATH-TO-orva PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_transfer_test.sh PATH-TO-orva PATH-TO-orvautil}
UTIL=${2:?usage: tmux_transfer_test.sh PATH-TO-orva PATH-TO-orvautil}
SOCKET="transfer-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

# until_true COMMAND...: waits up to 5 seconds for COMMAND to succeed.
until_true() {
  i=0
  while [ $i -lt 50 ]; do
    if "$@"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
lines_of() { [ "$(wc -l <"$1")" -eq "$2" ]; }
gone() { ! screen | grep -qF -- "$1"; }

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "File Create/Transfer" || fail "the menu did not open on section 3"

# F: the three choices in their pop-up while the choice line waits.
keys -l "f"
wait_for "[C]reate Orvantis file  [A]SCII File  [L]oad ASCII file" || fail "no choice line"
screen | grep -qF "Create a new, empty client file" || fail "the choices are not shown"

# A: every client into all-20.asc (a lower-case path keeps its case).
keys -l "a"
wait_for "Create an ASCII file from the current Orvantis File (Y/N)" || fail "no export question"
keys -l "y"
wait_for "Name of ASCII File-->" || fail "no question for the ASCII file"
keys -l "all-20.asc"
wait_for "Name of ASCII File-->all-20.asc" || fail "the name was not typed as it stands"
keys Enter
wait_for "File Boundary" || fail "the export did not end at the end of the file"
until_true lines_of "$DATA/all-20.asc" 20 || fail "all-20.asc does not hold 20 lines"
[ "$(wc -c <"$DATA/all-20.asc")" -eq $((20 * 2484)) ] || fail "all-20.asc is not 20 records"

# C: a new client file COPY (typed in lower case, Caps Lock is on).
keys -l "f"
wait_for "[C]reate Orvantis file" || fail "no choice line"
keys -l "c"
wait_for "Create a new Orvantis Client Data file (Y/N)" || fail "no create question"
keys -l "y"
wait_for "Assign a file name (1-8 characters): " || fail "no question for the file name"
keys -l "copy9"
keys Enter
wait_for "Path & Filename: COPY.BTR" || fail "the path is not shown"
wait_for "Ready to create the file. Correct (Y/N)?" || fail "no last question"
keys -l "y"
# The menu clears the message line when it is back.
until_true gone "Now creating: COPY.BTR" || fail "the menu did not come back after the create"
"$UTIL" stat "$DATA/COPY.BTR" | grep -qx "Records: 0" || fail "COPY.BTR is not an empty client file"

# L: the ASCII file into the client file, which holds every record of it.
keys -l "f"
wait_for "[C]reate Orvantis file" || fail "no choice line"
keys -l "l"
wait_for "Transfer an ASCII file to current Orvantis File (Y/N)" || fail "no load question"
keys -l "y"
wait_for "Name of ASCII File-->" || fail "no question for the ASCII file"
keys -l "all-20.asc"
keys Enter
wait_for "Duplicate Record list stored in DUPES.ASC file. # of Duplicates: 20" ||
  fail "the duplicates were not counted"
wait_for "Press [any key] to continue" || fail "no key awaited after the load"
keys -l "x"
until_true gone "Press [any key] to continue" || fail "the menu did not come back after the load"
[ "$(grep -c ' \[D\]-' "$DATA/DUPES.ASC")" -eq 20 ] || fail "DUPES.ASC does not list 20 records"
"$UTIL" stat "$DATA/CLIENTS.BTR" | grep -qx "Records: 40" || fail "CLIENTS.BTR does not hold 40"

# Section 7, E: the end, the terminal clean.
end_system_menu clean "File Create/Transfer"
echo "PASS"
