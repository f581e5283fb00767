# The whole run in a 100x30 terminal: the title screen in place (in the
# middle of the terminal) and in its colour, the credits fading in, keys
# typed during the run reaching the shell afterwards, and the terminal as
# it was.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)

# At 00:00:00.00 the clock picks art colour 11, light cyan: (85, 255, 255),
# nearest to 256-colour index 87 (cube levels 95, 255, 255).
run_dl07 DL07_TIME=00:00:00.00
wait_for 'Dusk Lantern 07' 5 || fail "no title screen"
[[ $(flags) == "0 1" ]] || fail "not on the alternate screen with the cursor hidden"
for row in 1 2 3 4 21 22 24 25; do expect_picture_line $row ""; done
expect_picture_line 23 "                              ∙ Dusk Lantern 07 ∙"
expect_picture_line 5 "                           ▄"
expect_picture_line 20 "                            ▀"
tilde_row=$(picture_line 10) || fail "$tilde_row"
[[ ${tilde_row:66:1} == "~" ]] || fail "no tilde in column 67 of row 10"
tag_row=$(picture_line 11) || fail "$tag_row"
[[ ${tag_row:62:6} == "<r4zk>" && ${#tag_row} == 68 ]] || fail "the tag is not in columns 63 to 68 of row 11"
for row in $(seq 5 20); do
    text=$(picture_line $row) || fail "$text"
    [[ ${text:0:12} == "            " && ${#text} -le 68 ]] || fail "row $row reaches outside columns 13 to 68"
done
screen -e | sed -n $((picture_top + 5))p | grep -qF $'\e[38;5;87m▄' || fail "the logo is not in light cyan (256-colour index 87)"
screen -e -N | sed -n 1p | grep -qF $'\e[48;5;16m' || fail "the screen is not black, round the picture too"

type_line "echo typed-during-run"
sleep 0.5
screen | grep -q typed-during-run && fail "keys typed during the run were echoed onto the picture"

# The credits: cell 15 of the 40-column grid is picture column 35.
wait_for "^ {$((picture_left + 34))}Art By r4zk\$" 20 || fail "no credits"
expect_picture_line 12 "                                  Coded By NeB"
fade=""
for _ in $(seq 60); do
    colour=$(screen -e | sed -n $((picture_top + 10))p | grep -oE $'\e\\[38;5;[0-9]+mArt' | grep -oE '5;[0-9]+' | cut -c3-)
    [[ -n $colour && $colour != "${fade##* }" ]] && fade+=" $colour"
    sleep 0.05
done
# On a loaded machine the first sample may come a few steps into the fade:
# what counts is a rise through darker reds to full red.
[[ $fade == *" 196"* ]] || fail "the credits never reached full red (colours seen:$fade)"
[[ ${fade%% 196*} =~ [0-9] ]] || fail "the credits did not fade in: full red at once (colours seen:$fade)"

wait_for '^status=0$' 15 || fail "the run did not end with status 0"
wait_for '^typed-during-run$' 5 || fail "the keys typed during the run did not reach the shell"
[[ $(flags) == "1 0" ]] || fail "cursor hidden or still on the alternate screen after the run"
[[ $(stty_state) == "$before" ]] || fail "terminal settings changed by the run"
echo "PASS: title screen, credits fade ($fade), typed keys and terminal restored"
