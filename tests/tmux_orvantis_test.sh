#!/bin/sh
# Real-terminal test of the contact manager: orvantis runs in a tmux pane on a
# fresh demo data directory; a client is added on column 3, found again by
# name, and the program is left through the exit menu with "3". Checks the
# screens on the way and that the terminal is left clean. Skips (exit 0) when
# tmux is not installed.
#
# usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil}
UTIL=${2:?usage: tmux_orvantis_test.sh PATH-TO-orvantis PATH-TO-orvautil}
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 0
fi
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
case "$UTIL" in /*) ;; *) UTIL="$PWD/$UTIL" ;; esac
for l in C.UTF-8 C.utf8 en_US.UTF-8; do
  if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
    export LANG=$l LC_ALL=$l
    break
  fi
done

DATA=$(mktemp -d)
SOCKET="orvantis-$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$DATA"' EXIT INT TERM
"$UTIL" setup "$DATA" --demo 200 >/dev/null || { echo "FAIL: setup"; exit 1; }

screen() { tm capture-pane -p -t "$1"; }
fail() {
  echo "FAIL: $2"
  echo "--- screen:"
  screen "$1"
  exit 1
}
wait_for() {
  i=0
  while [ $i -lt 50 ]; do
    if screen "$1" | grep -qF -- "$2"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
keys() { tm send-keys -t cm "$@"; sleep 0.15; }
pane_flag() { tm display-message -p -t "$1" "#{$2}"; }

tm new-session -d -s cm -x 80 -y 25 "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for cm "Add a new client to the client file" || fail cm "the main menu did not appear"

# Column 3, A: add a client.
keys -l "A"
wait_for cm "Add a New Client" || fail cm "the add screen did not appear"
keys -l "TMUX;TESTER"
keys Enter
keys -l "555-0199"
keys Escape
keys -l "S"
wait_for cm "Add a new client to the client file" || fail cm "not back at the main menu"

# S: show clients, S: find, C: by name.
keys -l "S"
keys -l "S"
keys -l "C"
keys -l "tmux"
keys Enter
wait_for cm "TMUX;TESTER" || fail cm "the new client was not found by name"
wait_for cm "555-0199" || fail cm "the phone number was not stored"
keys Escape

# Column 5, E, Y, then "3" in the exit menu.
keys Right
keys Right
keys -l "E"
wait_for cm "Are you sure (Y/N)?" || fail cm "no exit question"
keys -l "Y"
wait_for cm "Exit to: [1]=System Menu  [2]=Quillo  [3]=DOS" || fail cm "no exit menu"
keys -l "3"
wait_for cm "EXIT STATUS 0" || fail cm "the program did not end with status 0"
[ "$(pane_flag cm alternate_on)" = 0 ] || fail cm "the alternate screen was not left"
[ "$(pane_flag cm cursor_flag)" = 1 ] || fail cm "the cursor was left hidden"
"$UTIL" walk "$DATA/CLIENTS.BTR" C | grep -q "TMUX;TESTER" || fail cm "the client is not in the file"
echo "PASS"
