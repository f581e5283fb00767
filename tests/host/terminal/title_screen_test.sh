# The whole run in a 100x30 terminal: the title screen in place and in its
# colour, the credits fading in, keys typed during the run reaching the shell
# afterwards, and the terminal as it was.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)

# At 00:00:00.00 the clock picks art colour 11, light cyan: (85, 255, 255),
# nearest to 256-colour index 87 (cube levels 95, 255, 255).
run_dl07 DL07_TIME=00:00:00.00
wait_for 'Dusk Lantern 07' 5 || fail "no title screen"
[[ $(flags) == "0 1" ]] || fail "not on the alternate screen with the cursor hidden"
for row in 1 2 3 4 21 22 24 25; do expect_line $row ""; done
expect_line 23 "                              ∙ Dusk Lantern 07 ∙"
expect_line 5 "                           ▄"
expect_line 20 "                            ▀"
tilde_row=$(line 10)
[[ ${tilde_row:66:1} == "~" ]] || fail "no tilde in column 67 of row 10"
tag_row=$(line 11)
[[ ${tag_row:62:6} == "<r4zk>" && ${#tag_row} == 68 ]] || fail "the tag is not in columns 63 to 68 of row 11"
for row in $(seq 5 20); do
    text=$(line $row)
    [[ ${text:0:12} == "            " && ${#text} -le 68 ]] || fail "row $row reaches outside columns 13 to 68"
done
screen -e | sed -n 5p | grep -qF $'\e[38;5;87m▄' || fail "the logo is not in light cyan (256-colour index 87)"
screen -e | sed -n 5p | grep -qF $'\e[48;5;16m' || fail "the screen is not black"

type_line "echo typed-during-run"
sleep 0.5
screen | grep -q typed-during-run && fail "keys typed during the run were echoed onto the picture"

# The credits: cell 15 of the 40-column grid is terminal column 35.
wait_for '^ {34}Art By r4zk$' 20 || fail "no credits"
expect_line 12 "                                  Coded By NeB"
fade=""
for _ in $(seq 60); do
    colour=$(screen -e | sed -n 10p | grep -oE $'\e\\[38;5;[0-9]+mArt' | grep -oE '5;[0-9]+' | cut -c3-)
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
