#!/bin/sh
# Real-terminal test of the client search: orvantis runs in a tmux pane on a
# fresh demo data directory; the browse menu's C opens the search form over
# the client page with its help line, Tab on the condition's field number
# lists the field numbers to choose from, a condition on the type lists its
# clients on the screen,
# the form is kept for the next search, which replaces the type of the same
# clients with a global change; a third search finds them under the new
# type. Skips (exit 0) when tmux is not installed.
#
# usage: tmux_search_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_search_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_search_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvsearch-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 200

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"

# Column 3, S: the browse; C: the search form.
keys -l "S"
wait_for "Custom Search" || fail "no browse menu"
keys -l "C"
wait_for "Client Search" || fail "no search form"
screen | grep -qF "=\$ starts" || fail "the form does not name the operators"

# The help line of field 1; Tab: the field numbers with their names,
# PgDn the next page, Enter chooses its first field, 14.
wait_for "Search condition 1: the number of the field to test" || fail "no help line on the form"
keys Tab
wait_for "Field Numbers" || fail "Tab opened no window of the field numbers"
screen | grep -qF "│  1 Client Name" || fail "the window does not list field 1"
keys PgDn
wait_for "Page 2 of 7" || fail "PgDn turned no page"
screen | grep -qF "│ 14 Type of Client" || fail "page 2 does not begin with field 14"
keys Enter
wait_for "Condition 1 Field 14" || fail "the field chosen is not in the form"
screen | grep -qF "Field Numbers" && fail "the window stayed on the screen"

# Condition 1: field 14 (chosen above) "=$" "gov"; fields 4 to 9 as they
# are; listing Y; no output; from the first client; screen list 1/30,14.
keys Enter
keys -l '=$'
keys Enter
keys -l "gov"
i=0
while [ $i -lt 7 ]; do
  keys Enter
  i=$((i + 1))
done
keys -l "Y"
keys Enter
keys Space Enter
keys -l "F"
keys Enter
keys -l "1/30,14"
keys Enter Enter
wait_for "Press [any key] to begin" || fail "the search did not ask to begin"
keys Enter
wait_for "Press <anykey> to continue" || fail "the search did not end"
listed=$(screen | grep -c "│Government")
[ "$listed" -gt 0 ] || fail "no client of type Government listed"
[ "$(screen | grep -c '│')" -eq "$listed" ] || fail "a client of another type was listed"
keys Enter
wait_for "Custom Search" || fail "not back on the browse menu"

# C again: the form as it was left. A global Replace of field 14.
keys -l "C"
wait_for "Client Search" || fail "no search form the second time"
screen | grep -q "Value gov" || fail "the form did not keep its condition"
i=0
while [ $i -lt 10 ]; do
  keys Enter
  i=$((i + 1))
done
keys -l "R"
keys Enter Enter Enter Enter
wait_for "Press [any key] to begin" || fail "the change did not ask to begin"
keys Enter
wait_for "Replace Menu:" || fail "no global-change menu"
keys -l "R"
wait_for "Field  x or x,y" || fail "no field question"
keys -l "14"
keys Enter
wait_for "Replace/Append/Subtract text:" || fail "no text question"
keys -l "Public Sector"
keys Enter
wait_for "Press <anykey> to continue" || fail "the change did not end"
keys Enter
wait_for "Custom Search" || fail "not back on the browse menu after the change"

# A third search: the same clients under the new type, none left under
# the old one.
keys -l "C"
wait_for "Client Search" || fail "no search form the third time"
keys Enter Enter
keys -l "pub"
keys Enter Enter Enter Enter Enter Enter Enter Enter
keys Space Enter Enter Enter Enter
wait_for "Press [any key] to begin" || fail "the third search did not ask to begin"
keys Enter
wait_for "Press <anykey> to continue" || fail "the third search did not end"
[ "$(screen | grep -c '│Public Sector')" -eq "$listed" ] || fail "not every client was changed"
keys Enter
echo "PASS"
