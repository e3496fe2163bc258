#!/bin/sh
# Real-terminal test of the curses front end: orvdemo-term runs in a tmux
# pane, keys are sent with send-keys and the screen is read back with
# capture-pane. Checks the framed window and the typed text, the substitute
# keys, the message on a terminal that is too small and the redraw when it is
# large enough again, and that the terminal is left clean after a normal exit
# and after SIGTERM. Skips (exit 0) when tmux is not installed.
#
# usage: tmux_termdemo_test.sh PATH-TO-orvdemo-term

set -u
BIN=${1:?usage: tmux_termdemo_test.sh PATH-TO-orvdemo-term}
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 0
fi
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac

# capture-pane writes UTF-8 only for a client in a UTF-8 locale.
for l in C.UTF-8 C.utf8 en_US.UTF-8; do
  if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
    export LANG=$l LC_ALL=$l
    break
  fi
done

SOCKET="orvtermdemo-$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
# The terminal type the panes give the program: ORV_PANE_TERM, else
# tmux-256color (ctest runs this script under xterm-256color as well).
PANE_TERM=${ORV_PANE_TERM:-tmux-256color}
trap 'tm kill-server >/dev/null 2>&1' EXIT INT TERM

screen() { tm capture-pane -p -t "$1"; }
fail() {
  echo "FAIL: $2"
  echo "--- screen of $1:"
  screen "$1"
  exit 1
}
# wait_for PANE TEXT: waits up to 5 seconds for TEXT on the pane.
wait_for() {
  i=0
  while [ $i -lt 50 ]; do
    if screen "$1" | grep -qF -- "$2"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
pane_flag() { tm display-message -p -t "$1" "#{$2}"; }

RUN="\"$BIN\"; echo \"EXIT STATUS \$?\"; sleep 600"

# --- Typing, substitutes, a small terminal, a normal exit ---------------
tm start-server \; set-option -g default-terminal "$PANE_TERM" \; \
  new-session -d -s demo -x 80 -y 25 "sh -c '$RUN'"
wait_for demo "ORVANTIS TERMINAL DEMO" || fail demo "the window did not appear"
screen demo | grep -qF "╔════" || fail demo "the frame is not drawn in line-drawing characters"
[ "$(pane_flag demo alternate_on)" = 1 ] || fail demo "the program is not on the alternate screen"

tm send-keys -t demo -l "Hello"
tm send-keys -t demo Tab
tm send-keys -t demo -l "Berlin"
wait_for demo "Name:    Hello____" || fail demo "the first field does not show the typed text"
[ "$(pane_flag demo cursor_flag)" = 1 ] || fail demo "the cursor is hidden while a field is edited"
wait_for demo "City:    Berlin____" || fail demo "the second field does not show the typed text"

tm send-keys -t demo F12
wait_for demo "Alt+205 pressed" || fail demo "F12 is not the Alt+205 substitute"
tm send-keys -t demo F11
wait_for demo "CAPS EDIT" || fail demo "F11 does not switch Caps Lock on"
tm send-keys -t demo -l "x"
wait_for demo "City:    BerlinX___" || fail demo "Caps Lock does not make letters upper case"
tm send-keys -t demo F11
wait_for demo "caps EDIT" || fail demo "F11 does not switch Caps Lock off"

tm resize-window -t demo -x 70 -y 20
wait_for demo "80 columns and 25 rows" || fail demo "no message on a terminal that is too small"
tm send-keys -t demo -l "q"
sleep 0.3
tm resize-window -t demo -x 80 -y 25
wait_for demo "Name:    Hello____" || fail demo "the screen was not redrawn after the resize"
screen demo | grep -qF "BerlinX___" || fail demo "a key typed at the too-small terminal was taken"

tm send-keys -t demo Escape
wait_for demo "EXIT STATUS 0" || fail demo "Esc did not end the program with status 0"
screen demo | grep -qF "orvdemo-term ended: Hello|BerlinX" || fail demo "the values were lost"
[ "$(pane_flag demo alternate_on)" = 0 ] || fail demo "the alternate screen was not left"
[ "$(pane_flag demo cursor_flag)" = 1 ] || fail demo "the cursor was left hidden"
[ "$(pane_flag demo keypad_cursor_flag)" = 0 ] || fail demo "cursor-key mode was left changed"
if screen demo | grep -qF "ORVANTIS TERMINAL DEMO"; then
  fail demo "the program's screen was left behind"
fi

# --- Ended by a signal while running ----------------------------------
# SIGTERM and SIGSEGV (no core file is written); the program is shown the
# too-small message first, so that its cursor is hidden when it dies.
RUN_NO_CORE="ulimit -c 0; $RUN"
for sig in TERM:143 SEGV:139; do
  name=${sig%%:*}
  status=${sig#*:}
  tm new-window -d -t demo -n "$name" "sh -c '$RUN_NO_CORE'"
  pane="demo:$name"
  wait_for "$pane" "ORVANTIS TERMINAL DEMO" || fail "$pane" "the window did not appear"
  tm resize-window -t "$pane" -x 70 -y 20
  wait_for "$pane" "80 columns and 25 rows" || fail "$pane" "no message on a small terminal"
  [ "$(pane_flag "$pane" cursor_flag)" = 0 ] || fail "$pane" "the cursor is not hidden"
  shell_pid=$(pane_flag "$pane" pane_pid)
  demo_pid=$(pgrep -P "$shell_pid" | head -n 1)
  [ -n "$demo_pid" ] || fail "$pane" "cannot find the program's process"
  kill -"$name" "$demo_pid"
  wait_for "$pane" "EXIT STATUS $status" || fail "$pane" "SIG$name did not end the program"
  [ "$(pane_flag "$pane" alternate_on)" = 0 ] || fail "$pane" "SIG$name left the alternate screen on"
  [ "$(pane_flag "$pane" cursor_flag)" = 1 ] || fail "$pane" "SIG$name left the cursor hidden"
done

# --- A key the table does not know, from the terminal's terminfo entry --
# A terminal type of our own that sends ESC [ 99 z for F5: the program
# learns it from the entry (tic compiles it into a folder of the test's).
if command -v tic >/dev/null 2>&1; then
  TI=$(mktemp -d)
  trap 'tm kill-server >/dev/null 2>&1; rm -rf "$TI"' EXIT INT TERM
  printf 'orvtest|terminal with an odd F5,\n\tkf5=\\E[99z, use=%s,\n' "$PANE_TERM" >"$TI/orvtest.src"
  if TERMINFO="$TI" tic -x "$TI/orvtest.src" >/dev/null 2>&1; then
    tm new-window -d -t demo -n odd "sh -c 'TERMINFO=$TI TERM=orvtest $RUN'"
    wait_for demo:odd "ORVANTIS TERMINAL DEMO" || fail demo:odd "the window did not appear"
    tm send-keys -t demo:odd -H 1b 5b 39 39 7a
    wait_for demo:odd "Function key F5" || fail demo:odd "F5 of the terminfo entry was not read"
  fi
fi

# --- The mouse: reports asked for while the program runs, a click read --
tm new-window -d -t demo -n mouse "sh -c '$RUN'"
wait_for demo:mouse "ORVANTIS TERMINAL DEMO" || fail demo:mouse "the window did not appear"
[ "$(pane_flag demo:mouse mouse_sgr_flag)" = 1 ] || fail demo:mouse "no SGR mouse reports asked for"
tm send-keys -t demo:mouse -H 1b 5b 3c 30 3b 31 32 3b 33 4d
wait_for demo:mouse "Click at row 3 column 12" || fail demo:mouse "the click was not read"
tm send-keys -t demo:mouse Escape
wait_for demo:mouse "EXIT STATUS 0" || fail demo:mouse "Esc did not end the program"
[ "$(pane_flag demo:mouse mouse_any_flag)" = 0 ] || fail demo:mouse "the mouse reports were left on"

# --- NO_COLOR: the monochrome rendering -------------------------------
# The same window in colour, then under NO_COLOR=1: the pane holds colour
# codes only in the first.
colours() { tm capture-pane -p -e -t "$1" | grep -c '\[[0-9;]*3[0-7][;m]'; }
tm new-window -d -t demo -n colour "sh -c '$RUN'"
wait_for demo:colour "ORVANTIS TERMINAL DEMO" || fail demo:colour "the window did not appear"
[ "$(colours demo:colour)" -gt 0 ] || fail demo:colour "no colour without NO_COLOR"
tm new-window -d -t demo -n mono "sh -c 'NO_COLOR=1 $RUN'"
wait_for demo:mono "ORVANTIS TERMINAL DEMO" || fail demo:mono "the window did not appear"
[ "$(colours demo:mono)" -eq 0 ] || fail demo:mono "colour codes under NO_COLOR"

echo "PASS"
