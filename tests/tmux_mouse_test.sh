#!/bin/sh
# Real-terminal test of the mouse in the contact manager: orvantis runs in a
# tmux pane on a fresh demo data directory with a call list of three; the
# menu bar's name and a pull-down item are clicked, the call-list window's
# second line clicked and zoomed, and the program left through the Exit
# column with a double click. tmux cannot make a click from send-keys, so
# the terminal's SGR mouse reports (ESC [ < 0 ; COLUMN ; ROW M, and the
# release with m) are sent as bytes. Checks that the program asks for SGR
# reports while it runs and that no mouse reporting is left on after it
# ends. Skips (exit 0) when tmux is not installed.
#
# usage: tmux_mouse_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_mouse_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_mouse_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="mouse-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 50

# The bytes of a press and release of the left button on ROW COLUMN.
report() {
  printf '\033[<0;%s;%sM\033[<0;%s;%sm' "$2" "$1" "$2" "$1" | od -An -tx1
}
# click ROW COLUMN; dclick ROW COLUMN: two presses in one go.
click() { keys -H $(report "$1" "$2"); }
dclick() { keys -H $(report "$1" "$2") $(report "$1" "$2"); }

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"
[ "$(pane_flag mouse_sgr_flag)" = 1 ] || fail "no SGR mouse reports asked for"

# "Calling" on row 4 from column 4: its pull-down and help line.
BEFORE=$(screen | sed -n 25p)
click 4 5
[ "$(screen | sed -n 25p)" != "$BEFORE" ] || fail "the click on Calling did nothing"
# "Call Lists" from column 15; item 3 (View) on row 8, moved to by a click.
click 4 16
wait_for "Choose which call list is the active one" || fail "the click on Call Lists did nothing"
click 8 20
wait_for "View the active call list" || fail "the click on View did not move the highlight"

# A list of three (from column 3, as make_call_list expects: Right twice).
keys Right
make_call_list MOUSE 3

# View by a double click; entry 2 clicked, Enter zooms its client.
dclick 8 20
wait_for "to highlight Client." || fail "the double click on View did not open the list"
SECOND=$(screen | sed -n 10p | sed -E 's/.* 2   //; s/  .*//')
[ -n "$SECOND" ] || fail "no second entry in the list"
click 10 40
keys Enter
wait_for "Press <anykey> to continue" || fail "Enter did not zoom the clicked entry"
screen | sed -n 10p | grep -qF "$SECOND" || fail "the zoom is not of the clicked entry ($SECOND)"
keys -l x
keys Escape

# The Exit column by its name, its item by a double click, Y, 3.
click 4 59
dclick 6 60
wait_for "Are you sure (Y/N)?" || fail "the double click on Exit did not run it"
keys -l "Y"
wait_for "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
[ "$(pane_flag mouse_any_flag)" = 0 ] || fail "the mouse reports were left on"
echo "PASS"
