#!/bin/bash
# Benchmark, not a test: the CPU time of a whole live run of dl07 as a share
# of its wall time. A live run waits for the wall clock nearly all the time,
# and those waits must sleep.
#
#   cpu_share.sh DL07 [window|terminal|none]
# The window runs on an Xvfb display of its own (or on $DISPLAY if Xvfb is
# missing); the sound goes through SDL's disk driver into /dev/null, so the
# synthesis is counted without a sound card.
set -u
dl07=$1 video=${2:-window}
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
if [ "$video" = window ] && command -v Xvfb >/dev/null; then
    display_file=$(mktemp)
    Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp 5>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$display_file")"
    rm -f "$display_file"
fi
command=(env DL07_VIDEO="$video" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$dl07")
if [ "$video" = terminal ]; then
    command=(script -qec "DL07_VIDEO=terminal SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null $dl07" /dev/null)
fi
TIMEFORMAT="%R %U %S"
times=$( { time "${command[@]}" >/dev/null 2>&1; } 2>&1 )
read -r wall user system <<<"$times"
awk -v w="$wall" -v u="$user" -v s="$system" -v v="$video" 'BEGIN {
    printf "dl07 (%s): %.2f s wall, %.2f s user + %.2f s system CPU: %.1f %% of the wall time\n", v, w, u, s, 100 * (u + s) / w }'
