#!/bin/sh
# Real-terminal test of the system menu's print-outs: orva runs in a tmux
# pane on a data directory of demo clients. The client list is started
# with Esc typed ahead of it: the halt question comes after the first
# client, "N" goes on to the end. The summary of contacts is halted with
# "Y" the same way: its job ends without the eject code. Mailing labels
# and blank forms run from their sections. Every job is checked in the
# spool folder. Skips (exit 0) when tmux is not installed.
#
# usage: tmux_reports_test.sh PATH-TO-orva PATH-TO-orvautil

set -u
BIN=${1:?usage: tmux_reports_test.sh PATH-TO-orva PATH-TO-orvautil}
UTIL=${2:?usage: tmux_reports_test.sh PATH-TO-orva PATH-TO-orvautil}
SOCKET="orvareports-$$"
. "$(dirname "$0")/tmux_lib.sh"
setup_program_test 300

# jobs: the number of finished jobs in the spool folder.
jobs() { ls "$DATA/PRINT" 2>/dev/null | grep -c '^LPT1-'; }
# last_job: the newest job's path.
last_job() { ls "$DATA"/PRINT/LPT1-* | sort | tail -1; }
# wait_jobs N: waits up to 10 seconds for N finished jobs.
wait_jobs() {
  i=0
  while [ $i -lt 100 ]; do
    [ "$(jobs)" -ge "$1" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
# ends_with_eject FILE: the file's last byte is the eject code (12).
ends_with_eject() { [ "$(tail -c 1 "$1" | od -An -tu1 | tr -d ' ')" = 12 ]; }

new_pane "cd '$DATA' && '$BIN'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for "Proceed to ORVANTIS" || fail "the menu did not open on section 3"

# Section 2, C: the key question on rows 22 to 25.
keys Left
keys -l "c"
wait_for "CLIENT LIST REPORT BY KEY:" || fail "no key question"
wait_for "Keys: C=Client  A=Account #  Z=Zipcode  T=Type  P=Priority  D=Date(Recall)" ||
  fail "no key list"
wait_for "1=Rep  2=Territory" || fail "no custom key names"
keys -l "z"
wait_for "Press any key to begin printing  or Esc to Abort" || fail "no begin question"
# Enter and Esc at once: Esc waits when the first client has printed.
keys Enter Escape
wait_for "Halt Report (Y/N)" || fail "no halt question"
keys -l "n"
wait_jobs 1 || fail "the client list did not finish"
ends_with_eject "$(last_job)" || fail "the client list does not end with the eject code"
grep -q "In order by: Zipcode" "$(last_job)" || fail "the client list is not in zip order"
[ "$(grep -c 'CLIENT LIST REPORT' "$(last_job)")" -eq 6 ] || fail "300 clients are not 6 pages"
wait_for "Client List Report" || fail "the menu did not come back"

# Section 2, S halted with "Y": no eject code, no statistics.
keys -l "s"
wait_for "SUMMARY OF CONTACTS REPORT BY KEY:" || fail "no key question for the summary"
keys -l "c"
wait_for "Press any key to begin printing  or Esc to Abort" || fail "no begin question"
keys Enter Escape
wait_for "Halt Report (Y/N)" || fail "no halt question in the summary"
keys -l "y"
wait_jobs 2 || fail "the halted summary left no job"
ends_with_eject "$(last_job)" && fail "the halted summary ends with the eject code"
grep -q "STATISTICS" "$(last_job)" && fail "the halted summary has statistics"
wait_for "Summary of Contacts" || fail "the menu did not come back after the halt"

# Section 2, B: two blank forms.
keys -l "b"
wait_for "How many blank forms do you need?" || fail "no question for the forms"
keys -l "2"
keys Enter
wait_for "Press any key to begin printing  or Esc to Abort" || fail "no begin question"
keys Enter
wait_jobs 3 || fail "the blank forms left no job"
[ "$(grep -c 'CLIENT INFORMATION AS OF:' "$(last_job)")" -eq 2 ] || fail "not two forms"

# Section 6, S: 6-line labels in name order, 300 of them.
keys Right
keys Right
keys Right
keys Right
keys -l "s"
wait_for "Lines per label:" || fail "no question for the lines"
keys -l "4"
keys Enter
wait_for "Print in what order? [A]lpha by client name  [Z]ipcode order" || fail "no order"
keys -l "a"
wait_for "Press any key to begin printing  or Esc to Abort" || fail "no begin question"
keys Enter
wait_jobs 4 || fail "the labels left no job"
[ "$(wc -l < "$(last_job)")" -eq 1800 ] || fail "300 labels are not 1800 lines"

# Section 7, E: the end.
keys Right
keys -l "e"
wait_for "EXIT STATUS 0" || fail "the system menu did not end with status 0"
echo "PASS"
