#!/bin/bash
# A sound device whose open blocks (SDL's disk driver writing into a FIFO
# that no one reads): SIGINT, SIGTERM and SIGHUP still end the run at once,
# by that signal (the shell's status 128 + its number), saying nothing, in
# a window or with no picture.
#
#   blocking_sound_test.sh DL07 window|none OUTDIR
# Exit 77: a tool this needs is not installed.
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
# Job control: without it the shell starts background commands with SIGINT
# ignored, and a program rightly leaves an ignored signal ignored.
set -m
dl07=$1 mode=$2 out=$3
mkdir -p "$out"

if [ "$mode" = window ]; then
    needs Xvfb xdotool
    own_display
fi

# blocked PID: a thread of the process waits in the open of a FIFO for a
# reader, and in a window the window is up.
blocked() {
    grep -qx wait_for_partner /proc/"$1"/task/*/wchan 2>/dev/null || return 1
    [ "$mode" != window ] || [ -n "$(tool xdotool search --name '^Dusk Lantern 07$' 2>/dev/null)" ]
}

mkfifo "$scratch/fifo" || fail "mkfifo failed"
for signal in INT TERM HUP; do
    DL07_VIDEO=$mode DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/fifo" \
        "$dl07" >"$out/stdout" 2>"$out/stderr" &
    run_pid=$!
    for _ in $(seq 300); do
        blocked "$run_pid" && break
        kill -0 "$run_pid" 2>/dev/null || fail "dl07 ended before its sound device blocked: $(cat "$out/stderr")"
        sleep 0.1
    done
    blocked "$run_pid" || fail "the sound device's open did not block within 30 s"
    kill -"$signal" "$run_pid"
    for _ in $(seq 50); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$run_pid" 2>/dev/null && fail "dl07 still runs 5 s after SIG$signal"
    wait "$run_pid"
    status=$?
    run_pid=""
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$expected" ] || fail "SIG$signal ended dl07 with status $status, not $expected"
    [ -s "$out/stderr" ] && fail "SIG$signal made dl07 say: $(cat "$out/stderr")"
    echo "ok: $mode: SIG$signal ended the run blocked in the sound device's open with status $status"
done
echo "PASS"
