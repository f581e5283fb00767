# Ctrl-C in the middle of the title screen: the run ends by SIGINT (status
# 130), and the shell gets its terminal back as it was.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)
run_dl07 -- ""
wait_for 'Dusk Lantern 07' 5 || fail "no title screen"
press C-c
wait_for_flags "1 0" 5 || fail "cursor hidden or still on the alternate screen after Ctrl-C"
type_line 'echo status=$?'
wait_for '^status=130$' 5 || fail "Ctrl-C did not end the run by SIGINT"
screen | grep -q 'Dusk Lantern' && fail "the picture is left on the shell's screen"
[[ $(stty_state) == "$before" ]] || fail "terminal settings changed by the interrupted run"
type_line "echo shell-still-echoes"
wait_for '^\$ echo shell-still-echoes$' 2 || fail "the shell's typing is not echoed"
echo "PASS: Ctrl-C ends the run and restores the terminal"
