#!/bin/sh
# Real-terminal test of the autodialer: the modem double answers on a
# pseudo-terminal named as COM1 in the station's device settings; orvantis
# runs in a tmux pane on a fresh demo data directory; a call list is made,
# Call List Control's A and 1 dial the first client's telephone number, the
# modem receives it, a key hangs the modem up and the call screen follows.
# Skips (exit 0) when tmux is not installed.
#
# usage: tmux_autodial_test.sh PATH-TO-orvantis PATH-TO-orvautil PATH-TO-orv_modem_double

set -u
BIN=${1:?usage: tmux_autodial_test.sh PATH-TO-orvantis PATH-TO-orvautil PATH-TO-orv_modem_double}
UTIL=${2:?usage: tmux_autodial_test.sh PATH-TO-orvantis PATH-TO-orvautil PATH-TO-orv_modem_double}
MODEM=${3:?usage: tmux_autodial_test.sh PATH-TO-orvantis PATH-TO-orvautil PATH-TO-orv_modem_double}
SOCKET="orvdial-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 20

"$MODEM" "$DATA/modem" "$DATA/modem.log" 100 &
MODEM_PID=$!
trap 'kill $MODEM_PID 2>/dev/null; tm kill-server >/dev/null 2>&1; rm -rf "$DATA"' EXIT INT TERM
i=0
while [ ! -L "$DATA/modem" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ -L "$DATA/modem" ] || { echo "FAIL: the modem double did not start"; exit 1; }
printf 'COM1=%s\n' "$DATA/modem" > "$DATA/devices.dat"

new_pane "cd '$DATA' && ORVA_DEVICES='$DATA/devices.dat' '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Add a new client to the client file" || fail "the main menu did not appear"
make_call_list TODAY 2

keys Left
keys -l "B"
wait_for "Call List Control" || fail "Call List Control did not appear"
keys -l "A"
wait_for "AUTODIAL: C=Configure 1=Phone1 2=Phone2 3=Phone3 E=Enter Number D=Dial(LDS)" ||
  fail "no autodial prompt"
keys -l "1"
wait_for "Dialing... AT M2 DT" || fail "no dialling message"
SHOWN=$(screen | grep -o 'Dialing\.\.\. AT M2 DT.*;' | sed 's/^Dialing\.\.\. //')
i=0
while [ "$(head -n 1 "$DATA/modem.log" 2>/dev/null)" = "" ] && [ $i -lt 50 ]; do
  sleep 0.1
  i=$((i + 1))
done
GOT=$(head -n 1 "$DATA/modem.log" 2>/dev/null)
[ -n "$GOT" ] || fail "the modem received nothing"
[ "$GOT" = "$SHOWN" ] || fail "the modem received '$GOT', the screen shows '$SHOWN'"
DIGITS=$(printf '%s' "$GOT" | tr -cd '0-9' | sed 's/^2//')
[ ${#DIGITS} -ge 7 ] || fail "the dial string '$GOT' holds no telephone number"
wait_for "Pick up the Phone----Press <any key> once dialing is complete" ||
  fail "no pick-up prompt after the dialling wait"
keys Space
wait_for "Calling the Client" || fail "the call did not follow the dialling"
i=0
while [ "$(sed -n 2p "$DATA/modem.log")" != "ATH" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(sed -n 2p "$DATA/modem.log")" = "ATH" ] || fail "the modem was not hung up"

# End the call without recording it, back out and leave.
keys Escape
keys -l "E"
wait_for "Call back when?" || fail "no call-back question"
keys Enter
wait_for "Call List Control" || fail "not back in Call List Control"
keys -l "R"
keys Right
keys Right
keys Right
keys Right
keys -l "E"
keys -l "Y"
wait_for "Exit to:" || fail "no exit menu"
keys -l "3"
wait_for "EXIT STATUS 0" || fail "the program did not end with status 0"
echo "PASS"
