# Shared by the real-terminal tests of the programs: a tmux server of the
# test's own, a UTF-8 locale for capture-pane, and waiting for text on the
# pane "cm". Source it after setting SOCKET.

for l in C.UTF-8 C.utf8 en_US.UTF-8; do
  if [ "$(LC_ALL=$l locale charmap 2>/dev/null)" = UTF-8 ]; then
    export LANG=$l LC_ALL=$l
    break
  fi
done

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
# The terminal type the pane gives the program: ORV_PANE_TERM, else
# tmux-256color (ctest runs each script under xterm-256color as well).
PANE_TERM=${ORV_PANE_TERM:-tmux-256color}
# new_pane COMMAND: the session "cm", 80 x 25, running COMMAND under $PANE_TERM.
new_pane() {
  tm start-server \; set-option -g default-terminal "$PANE_TERM" \; \
    new-session -d -s cm -x 80 -y 25 "$1"
}
screen() { tm capture-pane -p -t cm; }
fail() {
  echo "FAIL: $1"
  echo "--- screen:"
  screen
  exit 1
}
# wait_for TEXT: waits up to 5 seconds for TEXT on the pane.
wait_for() {
  i=0
  while [ $i -lt 50 ]; do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
keys() { tm send-keys -t cm "$@"; sleep 0.15; }
pane_flag() { tm display-message -p -t cm "#{$1}"; }

# For the tests of a program on a data directory, with BIN and UTIL (the
# program and orvautil) set: skips the test when tmux is not installed,
# makes BIN and UTIL absolute, and makes DATA a fresh data directory with
# $1 demo clients, removed with the tmux server when the test ends.
setup_program_test() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
  fi
  case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
  case "$UTIL" in /*) ;; *) UTIL="$PWD/$UTIL" ;; esac
  DATA=$(mktemp -d)
  trap 'tm kill-server >/dev/null 2>&1; rm -rf "$DATA"' EXIT INT TERM
  "$UTIL" setup "$DATA" --demo "$1" >/dev/null || { echo "FAIL: setup"; exit 1; }
}

# From the main menu on column 1: column 2's N makes the call list NAME and
# P fills it through the search form with COUNT clients from the one shown
# (no output, no condition), back to the menu.
make_call_list() {
  keys Left
  keys -l "N"
  wait_for "Name of new Call List:" || fail "no question for the list's name"
  keys -l "$1"
  keys Enter
  keys -l "P"
  wait_for "Fill Call List" || fail "no search form for the fill"
  # Fields 1 to 10 as they are, 11 (the output) blank, 12 to 14 as they
  # are, then how many, and the fill's two answers as they are.
  i=0
  while [ $i -lt 10 ]; do
    keys Enter
    i=$((i + 1))
  done
  keys Space Enter Enter Enter Enter
  keys -l "$2"
  keys Enter Enter Enter
  wait_for "Press [any key] to begin" || fail "the search did not ask to begin"
  keys Enter
  wait_for "Press <anykey> to continue" || fail "the fill did not end"
  keys Enter
  wait_for "Names in list $2" || fail "the list does not hold $2 clients"
}

# From the system menu on section 3 or 4: section 7's E ends it; checks the
# exit status 0, and with "clean" that the terminal is left as it was found
# (normal screen, cursor shown, the closing message, nothing of MENU_TEXT).
# usage: end_system_menu [clean MENU_TEXT]
end_system_menu() {
  keys Left
  keys Left
  keys Left
  keys -l "e"
  wait_for "EXIT STATUS 0" || fail "the system menu did not end with status 0"
  [ "${1:-}" = clean ] || return 0
  [ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen was not left"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor was left hidden"
  screen | grep -qF "The Orvantis(tm) System has been terminated" ||
    fail "the closing message is not on the terminal"
  screen | grep -qF "$2" && fail "the menu was left on the terminal"
  return 0
}
