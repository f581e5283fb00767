# SIGINT, SIGTERM and SIGHUP sent to a terminal run, with the sound on (SDL's
# disk driver) or off: the run ends by that signal (the shell's status
# 128 + its number), says nothing, and the shell gets its terminal back as
# it was.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)
for sound in off on; do
    for signal in INT TERM HUP; do
        rm -f "$work/pid" "$work/err"
        type_line "clear; sh -c 'echo \$\$ > $work/pid; exec env DL07_VIDEO=terminal DL07_AUDIO=$sound \
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw $dl07 2>$work/err'"
        wait_for 'Dusk Lantern 07' 10 || fail "sound $sound: no title screen"
        if [[ $sound == on ]] && grep -q "no sound" "$work/err"; then
            echo "SKIP: $(cat "$work/err")"
            exit 77
        fi
        kill -"$signal" "$(cat "$work/pid")"
        wait_for_flags "1 0" 5 || fail "sound $sound: SIG$signal left the alternate screen or the hidden cursor"
        type_line 'echo status=$?'
        expected=$((128 + $(kill -l "$signal")))
        wait_for "^status=$expected\$" 5 || fail "sound $sound: SIG$signal did not end the run with status $expected"
        [[ -s $work/err ]] && fail "sound $sound: SIG$signal made dl07 say: $(cat "$work/err")"
        [[ $(stty_state) == "$before" ]] || fail "sound $sound: SIG$signal left the terminal's settings changed"
        echo "ok: sound $sound: SIG$signal ended the run with status $expected, terminal given back"
    done
done
echo "PASS: stop signals end a terminal run and give the terminal back"
