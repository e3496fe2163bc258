#!/bin/sh
# Real-terminal test of form letters across both programs: orva starts
# orvantis; a single call whose wrap-up asks for form letter 1 on the
# letter page stores FL00001 (Tab on the letter number shows the names);
# the exit menu goes back to orva, whose section 2 F prints the letter
# and clears it, and whose section 5 F shows the nine names. Skips (exit
# 0) when tmux is not installed.
#
# usage: tmux_letters_test.sh PATH-TO-orva PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_letters_test.sh PATH-TO-orva PATH-TO-orvautil}
UTIL=${2:?usage: tmux_letters_test.sh PATH-TO-orva PATH-TO-orvautil}
SOCKET="orvaletters-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 5

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Proceed to ORVANTIS" || fail "the menu did not open on section 3"
keys Enter
wait_for "Sales Contact and Telemarketing Manager" || fail "the contact manager did not start"

# Column 1, S: a single call to Garcia;Priya, ended with S.
keys Left
keys Left
keys -l "S"
keys -l "C"
keys -l "garcia"
keys Enter
wait_for "Press [Any Key] to begin the call" || fail "no question to begin the call"
keys Space
keys Escape
keys -l "S"
# The wrap-up's follow-up L: the letter page, Tab on the letter number.
keys -l "F"
keys -l "L"
wait_for "Letter Page" || fail "no letter page"
keys Tab
wait_for "Thank you for your order" || fail "Tab did not show the letter names"
keys Space
keys -l "01"
keys Enter Enter Enter Enter
keys -l "L"
keys Enter Enter
keys Escape
keys -l "E"
keys -l "O"
i=0
while [ ! -f "$DATA/FL00001" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ -f "$DATA/FL00001" ] || fail "the call stored no letter"
grep -q "Priya Garcia" "$DATA/FL00001" || fail "the letter is not addressed to the client"
[ "$(cat "$DATA/FORML.DAT")" = 00001 ] || fail "the counter does not hold 00001"

# The exit menu back to orva.
keys Left
keys -l "e"
keys -l "y"
keys -l "1"
wait_for "Proceed to ORVANTIS" || fail "the system menu did not come back"

# Section 2, F: print all, then clear.
keys Left
keys -l "f"
wait_for "Form Letter Options       1 letters found" || fail "no letter options"
keys -l "1"
wait_for "Space to Move Right:  1   Single Sheet: NO   Letterhead: NO" || fail "no print options"
keys Enter
wait_for "Press any key to begin printing  or Esc to Abort" || fail "no begin question"
keys Enter
wait_for "[1]=Print All" || fail "the options did not come back"
job=$(ls "$DATA"/PRINT/LPT1-* 2>/dev/null | sort | tail -1)
[ -n "$job" ] || fail "the letter left no job"
grep -q "Priya Garcia" "$job" || fail "the job is not the letter"
keys -l "4"
wait_for "Clear all Form letters. Are you sure (Y/N)?" || fail "no clear question"
keys -l "y"
wait_for "No letters found---Press [any key] to continue" || fail "the letters were not cleared"
[ -f "$DATA/FL00001" ] && fail "FL00001 is still there"
[ "$(cat "$DATA/FORML.DAT")" = 00000 ] || fail "the counter was not reset"
keys Space

# Section 5, F: the names in window 18; Esc and N keep the file.
keys Right
keys Right
keys Right
keys -l "f"
wait_for "Names of Your Form Letters" || fail "no names window"
wait_for "Introduction to our company" || fail "the names are not shown"
keys Escape
wait_for "Save changes to the list of form letters (Y/N)?" || fail "no save question"
keys -l "n"
keys Right
keys Right
keys -l "e"
wait_for "EXIT STATUS 0" || fail "the system menu did not end with status 0"
echo "PASS"
