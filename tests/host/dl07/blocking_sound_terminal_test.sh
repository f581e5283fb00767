#!/bin/bash
# A sound device whose open blocks (SDL's disk driver writing into a FIFO
# that no one reads) while dl07 holds the terminal: SIGINT, SIGTERM and
# SIGHUP still end the run at once, by that signal, saying nothing, and the
# shell gets its terminal back as it was.
#
#   blocking_sound_terminal_test.sh DL07
# Exit 77: tmux is not installed.
source "$(dirname "$0")/../terminal/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)
mkfifo "$work/fifo" || fail "mkfifo failed"
for signal in INT TERM HUP; do
    rm -f "$work/pid" "$work/err"
    type_line "clear; sh -c 'echo \$\$ > $work/pid; exec env DL07_VIDEO=terminal DL07_AUDIO=on \
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/fifo $dl07 2>$work/err'"
    # Blocked: the terminal is taken (its cursor hidden on the alternate
    # screen) and a thread waits in the FIFO's open for a reader.
    blocked=""
    for _ in $(seq 200); do
        if [[ -s $work/pid && $(flags) == "0 1" ]] && grep -qx wait_for_partner /proc/"$(cat "$work/pid")"/task/*/wchan 2>/dev/null; then
            blocked=1
            break
        fi
        sleep 0.05
    done
    [[ -n $blocked ]] || fail "SIG$signal: dl07 did not block in the sound device's open with the terminal taken"
    kill -"$signal" "$(cat "$work/pid")"
    wait_for_flags "1 0" 5 || fail "SIG$signal left the alternate screen or the hidden cursor"
    type_line 'echo status=$?'
    expected=$((128 + $(kill -l "$signal")))
    wait_for "^status=$expected\$" 5 || fail "SIG$signal did not end the run with status $expected"
    [[ -s $work/err ]] && fail "SIG$signal made dl07 say: $(cat "$work/err")"
    [[ $(stty_state) == "$before" ]] || fail "SIG$signal left the terminal's settings changed"
    echo "ok: SIG$signal ended the run blocked in the sound device's open with status $expected, terminal given back"
done
echo "PASS: a blocking sound device does not keep a stop signal from ending the run"
