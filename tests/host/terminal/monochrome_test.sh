# A terminal type without colours (vt100, xterm-mono), or any terminal with
# NO_COLOR set, gets the picture in plain, bold and reverse and not one
# colour: the light cyan logo bold, the dark grey one plain, the credits'
# red rising through plain to bold and falling back. An empty NO_COLOR
# counts as unset. The cursor that xterm-mono cannot hide waits at the foot
# of the picture.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)

# The SGR parameters in the pane that set a colour (39 and 49, tmux's way
# back to the default colours, set none).
colours_set() {
    screen -e | grep -aoE $'\e\\[[0-9;:]*m' | sed $'s/^\e\\[//; s/m$//' | tr ';:' '\n\n' |
        grep -xE '3[0-8]|4[0-8]|9[0-7]|10[0-7]' | sort -u | tr '\n' ' '
}
# The attributes (b bold, r reverse) in force where TEXT starts on row ROW
# of the pane, as tmux writes them back.
attributes_at() {
    local text state="" parameters p
    text=$(screen -e | sed -n "${1}p")
    [[ $text == *"$2"* ]] || { echo "absent"; return; }
    while read -r parameters; do
        [[ -z $parameters ]] && state=""
        for p in ${parameters//;/ }; do
            case $p in
            0) state="" ;;
            1) state=${state//b/}b ;;
            22) state=${state//b/} ;;
            7) state=${state//r/}r ;;
            27) state=${state//r/} ;;
            esac
        done
    done < <(grep -aoE $'\e\\[[0-9;]*m' <<<"${text%%"$2"*}" | sed $'s/^\e\\[//; s/m$//')
    echo "${state:-plain}"
}
stop_run() {  # stop_run WHAT: Ctrl-C, and the shell's prompt back
    press C-c
    wait_for_flags "1 0" 5 || fail "$1: the terminal was not given back after Ctrl-C"
    type_line 'echo status=$?'
    wait_for '^status=130$' 5 || fail "$1: Ctrl-C did not end the run"
}
logo_row=$((picture_top + 5))
signature="                              ∙ Dusk Lantern 07 ∙"

# The title only: the logo's attributes, and colours or none.
for case in "TERM=xterm-mono" "NO_COLOR=1 DL07_TIME=12:00:00.00" "NO_COLOR="; do
    run_dl07 DL07_TIME=00:00:00.00 $case -- ""
    wait_for 'Dusk Lantern 07' 5 || fail "$case: no title screen"
    expect_picture_line 23 "$signature"
    case $case in
    TERM=xterm-mono)
        [[ -z $(colours_set) ]] || fail "$case: colours set: $(colours_set)"
        [[ $(attributes_at $logo_row ▄) == b ]] || fail "$case: the light cyan logo is not bold: $(attributes_at $logo_row ▄)"
        # xterm-mono's entry has no way to hide the cursor.
        [[ $(tm display -p -t run '#{cursor_y} #{cursor_x}') == "$((picture_top + 24)) $picture_left" ]] ||
            fail "$case: the cursor is not at the foot of the picture: $(tm display -p -t run '#{cursor_y} #{cursor_x}')"
        ;;
    NO_COLOR=1*)
        [[ -z $(colours_set) ]] || fail "$case: colours set: $(colours_set)"
        [[ $(attributes_at $logo_row ▄) == plain ]] || fail "$case: the dark grey logo is not plain: $(attributes_at $logo_row ▄)"
        ;;
    NO_COLOR=)
        screen -e | sed -n ${logo_row}p | grep -qF $'\e[38;5;87m▄' || fail "$case: the logo is not in light cyan"
        [[ $(colours_set) == "38 48 " ]] || fail "$case: the colours set are '$(colours_set)', not 38 and 48"
        ;;
    esac
    stop_run "$case"
done

# Whole runs: the credits fade as it can show, then the terminal as it was.
for case in "TERM=vt100" "NO_COLOR=yes"; do
    run_dl07 DL07_TIME=00:00:00.00 $case -- "; echo status=\$?"
    wait_for 'Dusk Lantern 07' 5 || fail "$case: no title screen"
    [[ $(attributes_at $logo_row ▄) == b ]] || fail "$case: the light cyan logo is not bold: $(attributes_at $logo_row ▄)"
    type_line "echo typed-during-run"
    wait_for 'Art By r4zk' 25 || fail "$case: no credits"
    # Plain while the red is dark, bold near full red; on a loaded machine
    # the first look may come late, but the fall is seen then.
    fade="" colours=""
    for _ in $(seq 80); do
        state=$(attributes_at $((picture_top + 10)) "Art By r4zk")
        [[ $state != "${fade##* }" ]] && fade+=" $state"
        colours+=$(colours_set)
        [[ $fade == *" b"*" plain"*" absent" ]] && break
        sleep 0.05
    done
    [[ $fade == *" plain"*" b"* || $fade == *" b"*" plain"* ]] || fail "$case: the credits did not show their fade (seen:$fade)"
    [[ -z $colours ]] || fail "$case: the credits set colours: $colours"
    wait_for '^status=0$' 15 || fail "$case: the run did not end with status 0"
    wait_for '^typed-during-run$' 5 || fail "$case: the keys typed during the run did not reach the shell"
    [[ $(flags) == "1 0" ]] || fail "$case: cursor hidden or still on the alternate screen after the run"
    screen | grep -q 'Dusk Lantern\|Art By' && fail "$case: the picture is left on the shell's screen"
    [[ $(stty_state) == "$before" ]] || fail "$case: terminal settings changed by the run"
    echo "ok: $case: credits fade seen as:$fade"
done
echo "PASS: without colours the picture reads in plain, bold and reverse"
