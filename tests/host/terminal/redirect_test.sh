# Standard output redirected to a file: the texts go into the file, the
# screen (cleared and coloured, without the texts) stays on the terminal,
# and no byte meant for the terminal reaches the file.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
run_dl07 COLORTERM=truecolor -- " > $work/out.txt; echo status=\$?"
wait_for_flags "0 1" 5 || fail "the redirected run did not take the terminal's alternate screen"
sleep 1
screen | grep -q 'Dusk Lantern' && fail "the texts went to the screen as well as to the file"
wait_for '^status=0$' 25 || fail "the run did not end with status 0"
wait_for_flags "1 0" 2 || fail "terminal not restored"
grep -qa $'Dusk Lantern 07 \xf9\r$' "$work/out.txt" || fail "the signature line is not in the file"
grep -qa $'Art By r4zk\r$' "$work/out.txt" || fail "the first credit line is not in the file"
grep -qa $'Coded By NeB\r$' "$work/out.txt" || fail "the second credit line is not in the file"
grep -qa $'\e' "$work/out.txt" && fail "terminal control sequences reached the file"
echo "PASS: redirected output goes to the file, the picture to the terminal"
