#!/bin/bash
# SIGINT, SIGTERM and SIGHUP end a live run at once, in a window or with no
# picture, with the sound on (SDL's disk driver) or off, and while the sound
# device's open blocks (the disk driver writing into a FIFO that no one
# reads): the run ends within moments of the signal, by that signal (the
# shell's status 128 + its number), and says nothing.
#
#   stop_signals_test.sh DL07 window|none OUTDIR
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
    own_display 1280x1024
fi

mkfifo "$scratch/fifo" || fail "mkfifo failed"

# The run is under way once its window is up, or, with no picture, once its
# texts reach standard output (a file, so they go there). The sound device
# blocks once a thread waits in the FIFO's open for a reader, and in a
# window the window is up.
under_way() {
    if [ "$sound" = blocking ]; then
        grep -qx wait_for_partner /proc/"$run_pid"/task/*/wchan 2>/dev/null || return 1
        [ "$mode" != window ] || [ -n "$(tool xdotool search --name '^Dusk Lantern 07$' 2>/dev/null)" ]
    elif [ "$mode" = window ]; then
        [ -n "$(tool xdotool search --name '^Dusk Lantern 07$' 2>/dev/null)" ]
    else
        grep -aq "Dusk Lantern 07" "$out/stdout"
    fi
}

for sound in off on blocking; do
    device=$out/sound.raw
    [ "$sound" = blocking ] && device=$scratch/fifo
    for signal in INT TERM HUP; do
        rm -f "$out/stdout" "$out/stderr" "$out/sound.raw"
        DL07_VIDEO=$mode DL07_AUDIO=$([ "$sound" = off ] && echo off || echo on) DL07_TIME=00:00:00.00 \
            SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$device" "$dl07" >"$out/stdout" 2>"$out/stderr" &
        run_pid=$!
        for _ in $(seq 300); do
            under_way && break
            kill -0 "$run_pid" 2>/dev/null || fail "sound $sound: dl07 ended before the run was under way: $(cat "$out/stderr")"
            sleep 0.1
        done
        under_way || fail "sound $sound: the run was not under way within 30 s"
        if [ "$sound" = on ] && grep -q "no sound" "$out/stderr"; then
            echo "skipped: $(cat "$out/stderr")"
            exit 77
        fi
        sleep 0.5
        sent=$(now)
        kill -"$signal" "$run_pid"
        for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.05; done
        kill -0 "$run_pid" 2>/dev/null && fail "sound $sound: dl07 still runs 5 s after SIG$signal"
        took=$(since "$sent")
        wait "$run_pid"
        status=$?
        run_pid=""
        expected=$((128 + $(kill -l "$signal")))
        [ "$status" -eq "$expected" ] || fail "sound $sound: SIG$signal ended dl07 with status $status, not $expected"
        [ -s "$out/stderr" ] && fail "sound $sound: SIG$signal made dl07 say: $(cat "$out/stderr")"
        echo "ok: $mode, sound $sound: SIG$signal ended the run in $took s with status $status"
    done
done
echo "PASS"
