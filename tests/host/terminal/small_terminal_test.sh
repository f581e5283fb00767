# A terminal smaller than 80x24 gets a message instead of a broken picture;
# once it is made large enough, the picture appears.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 60 20
run_dl07 DL07_TIME=00:00:00.00 -- ""
wait_for 'dl07 needs at least 80x24\.' 5 || fail "no message for a 60x20 terminal"
screen | grep -q 'This terminal is 60x20 characters' || fail "the message does not give the size"
sleep 0.5
screen | grep -q '[▄█▀]' && fail "the picture is drawn into a terminal too small for it"
resize 80 24
wait_for '^ {30}∙ Dusk Lantern 07 ∙$' 5 || fail "the picture did not appear once the terminal was 80x24"
expect_line 5 "                           ▄"
screen | grep -q 'needs at least' && fail "the message stayed after the resize"
resize 79 30
wait_for 'This terminal is 79x30 characters' 5 || fail "no message after shrinking to 79 columns"
resize 100 30
wait_for '^ {40}∙ Dusk Lantern 07 ∙$' 5 || fail "the picture did not come back, centred, at 100x30"
press C-c
wait_for_flags "1 0" 5 || fail "terminal not restored after Ctrl-C"
echo "PASS: small terminals get a message, a resize redraws"
