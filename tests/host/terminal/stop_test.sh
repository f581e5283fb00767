# Ctrl-Z stops the run and gives the terminal back to the shell; fg takes it
# again and redraws the picture; the run then ends normally.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)
run_dl07 -- ""
wait_for 'Dusk Lantern 07' 5 || fail "no title screen"
press C-z
wait_for 'Stopped' 5 || fail "Ctrl-Z did not stop the run"
wait_for_flags "1 0" 2 || fail "the stopped run kept the alternate screen or the hidden cursor"
[[ $(stty_state) == "$before" ]] || fail "terminal settings of the stopped run left behind"
type_line "fg"
wait_for_flags "0 1" 5 || fail "fg did not take the alternate screen again"
wait_for '^ {40}∙ Dusk Lantern 07 ∙$' 5 || fail "the picture was not drawn again after fg"
wait_for 'Coded By NeB' 20 || fail "the run did not go on after fg"
wait_for_flags "1 0" 20 || fail "the run did not end with the terminal restored"
type_line 'echo status=$?'
wait_for '^status=0$' 5 || fail "the resumed run did not end with status 0"
[[ $(stty_state) == "$before" ]] || fail "terminal settings changed by the run"
echo "PASS: Ctrl-Z and fg give the terminal back and take it again"
