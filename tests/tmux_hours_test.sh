#!/bin/sh
# Real-terminal test of calling hours: the station in New York at 10:05 on
# Monday 03/15/27 (the fixed clock, $TZ), hours 09:00 to 20:00 in the
# client's own time. A call list of three is filled; the first client is
# typed as being in Los Angeles (07:05 there), the second in Tokyo (23:05),
# the third in New York. Call List Control skips the first two, saying
# when each may be called, and shows the third; its call list shows the
# marks. Skips (exit 0) when tmux is not installed.
#
# usage: tmux_hours_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_hours_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_hours_test.sh PATH-TO-orvantis PATH-TO-orvautil}
SOCKET="orvhours-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20
printf 'HOURS=0900-2000\r\n' >"$DATA/CALLING.DAT"
STATION="TZ=America/New_York ORVA_CLOCK='2027-03-15 10:05:00'"

new_pane "cd '$DATA' && $STATION '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"
make_call_list TODAY 3

# The list's three account keys (the fifth line of each entry).
accounts=$(tr -d '\r' <"$DATA/TODAY.CL" | awk 'NR % 5 == 0 && NR <= 15 { print $1 }')
set -- $accounts
[ $# -eq 3 ] || fail "the list does not hold three account keys: $accounts"
for pair in "$1 America/Los_Angeles" "$2 Asia/Tokyo" "$3 America/New_York"; do
  set -- $pair
  (cd "$DATA" && eval "$STATION '$UTIL' zone $1 $2" >/dev/null) || fail "orvautil zone $pair"
done

# Column 1, B: Call List Control.
keys Left
keys -l "B"
wait_for "Skipped: Outside calling hours -- 07:05 America/Los_Angeles -- callable 12:00--" ||
  fail "the client in Los Angeles was not skipped"
keys Enter
wait_for "Skipped: Outside calling hours -- 23:05 Asia/Tokyo -- callable 20:00--" ||
  fail "the client in Tokyo was not skipped"
keys Enter
wait_for "Call List Control" || fail "Call List Control did not show the third client"
keys -l "L"
wait_for "Last Call" || fail "the call list did not open"
screen | grep -F " 1 " | grep -qF "C12:00" || fail "the first entry is not marked C12:00"
screen | grep -F " 2 " | grep -qF "C20:00" || fail "the second entry is not marked C20:00"
keys Escape
keys -l "R"
wait_for "Add a new client to the client file" || wait_for "Main Menu" || fail "not back in the main menu"
echo "PASS"
