#!/bin/bash
# Benchmark, not a test: the CPU time of whole live runs of dl07 as a share
# of one core over each run's wall time. A live run waits for the wall clock
# nearly all the time, and those waits must sleep.
#
#   cpu_share.sh DL07 MODE SOUND [RUNS]
# MODE is window, terminal or none; SOUND is on or off. Prints one line:
#   "min 0.42 % median 0.45 % (runs: 0.42 0.45 0.51)"
# The window runs on an Xvfb display of its own (-displayfd picks a free
# one), the terminal in a tmux server on a socket of its own; the sound goes
# through SDL's disk driver into /dev/null, so the synthesis is counted
# without a sound card.
set -u
dl07=$1 mode=$2 sound=$3 runs=${4:-3}
case $mode in window | terminal | none) ;; *) echo "cpu_share.sh: MODE is window, terminal or none" >&2; exit 2 ;; esac
case $sound in on | off) ;; *) echo "cpu_share.sh: SOUND is on or off" >&2; exit 2 ;; esac

scratch=$(mktemp -d)
xvfb_pid="" socket="dl07-cpu-share-$$"
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ "$mode" = terminal ] && timeout 10 tmux -L "$socket" kill-server 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "failed: $*"; exit 1; }

if [ "$mode" = window ]; then
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    # shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
    . "$(dirname "$0")/../../support/own_display.sh"
    started=0
    start_own_display 1600x1200 "$scratch" || started=$?
    xvfb_pid=$own_display_pid
    [ "$started" -eq 0 ] || fail "Xvfb did not start"
fi
if [ "$mode" = terminal ]; then
    command -v tmux >/dev/null || fail "tmux is not installed"
    timeout 10 tmux -L "$socket" -f /dev/null new-session -d -s idle -x 100 -y 30 "sleep 600" ||
        fail "tmux did not start"
fi

# One run, timed by bash to the millisecond: "wall user system".
cat >"$scratch/timed.sh" <<'EOF'
TIMEFORMAT="%3R %3U %3S"
out=$1; shift
{ time timeout --foreground 60 "$@" >/dev/null 2>"$out.err"; echo "exit $?" >"$out.status"; } 2>"$out.tmp"
mv "$out.tmp" "$out"
EOF
run_once() {  # run_once N
    local out=$scratch/run$1
    local command=(bash "$scratch/timed.sh" "$out" env DL07_VIDEO="$mode" DL07_AUDIO="$sound"
                   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$dl07")
    if [ "$mode" = terminal ]; then
        timeout 10 tmux -L "$socket" new-window -t idle -n "run$1" "$(printf '%q ' "${command[@]}")" ||
            fail "tmux did not start the run"
        for _ in $(seq 900); do [ -s "$out" ] && break; sleep 0.1; done
    else
        "${command[@]}"
    fi
    [ -s "$out" ] || fail "run $1 did not end within 90 s"
    grep -q '^exit 0$' "$out.status" || fail "run $1 ended with $(cat "$out.status"): $(head -n1 "$out.err")"
    awk '{ printf "%.2f\n", 100 * ($2 + $3) / $1 }' "$out"
}

shares=()
for n in $(seq "$runs"); do
    share=$(run_once "$n") || { echo "$share"; exit 1; }
    shares+=("$share")
done
printf '%s\n' "${shares[@]}" | sort -n | awk '{ v[NR] = $1; all = all " " $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "min %.2f %% median %.2f %% (runs:%s)\n", v[1], m, all }'
