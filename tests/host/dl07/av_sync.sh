#!/bin/bash
# Benchmark, not a test: how far a live run's sound lags its picture as the
# viewer meets them, through a real sound server. A PulseAudio daemon of
# this script's own plays into a null sink (runtime, state and home in a
# temporary folder, so no desktop's server is touched), dl07 plays into it
# through SDL's pulseaudio driver, and dl07_av_sync_probe records the sink's
# monitor and watches the screen on the same clock: the window on an Xvfb
# display of its own, the terminal in a tmux server of its own.
#
#   av_sync.sh DL07 PROBE MODE [RUNS]
# MODE is window or terminal. Prints one line: at the title and at the
# credits, the sound's lag behind the picture (negative: the sound first),
# the median and the range of the runs; the runs' median CPU share:
#   "title +92.0 ms median (+91.2 to +93.1), credits ...; CPU 0.95 % median (runs: +92/+91 ...)"
set -u
dl07=$1 probe=$2 mode=$3 runs=${4:-3}
case $mode in window | terminal) ;; *) echo "av_sync.sh: MODE is window or terminal" >&2; exit 2 ;; esac
fail() { echo "failed: $*"; exit 1; }
for tool in pulseaudio pactl parec; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
[ "$mode" = window ] && { command -v Xvfb >/dev/null || fail "Xvfb is not installed"; }
[ "$mode" = terminal ] && { command -v tmux >/dev/null || fail "tmux is not installed"; }

scratch=$(mktemp -d)
keep_busy_pid="" xvfb_pid="" socket="dl07-av-sync-$$"
cleanup() {
    [ "$mode" = terminal ] && timeout 10 tmux -L "$socket" kill-server 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$keep_busy_pid" ] && kill "$keep_busy_pid" 2>/dev/null
    [ -n "${own_sound_server_pid:-}" ] && kill "$own_sound_server_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source-path=SCRIPTDIR source=../../support/own_sound_server.sh
. "$(dirname "$0")/../../support/own_sound_server.sh"
start_own_sound_server "$scratch" dl07_av_sync || fail "$own_sound_server_error"
# An idle null sink renders two seconds ahead, and a stream joining it is
# first heard when that has drained: a desktop's sink is either busy with a
# short latency or suspended. A recording of the monitor keeps this one busy
# at 10 ms through every run, and the runs begin once its latency is down.
timeout 600 parec --latency-msec=10 -d dl07_av_sync.monitor --raw >/dev/null 2>&1 &
keep_busy_pid=$!
sink_latency() { timeout 5 pactl list sinks | awk '/Name: dl07_av_sync$/ { ours = 1 } ours && /Latency:/ { print $2; exit }'; }
settled=""
for _ in $(seq 150); do
    latency=$(sink_latency)
    [ -n "$latency" ] && [ "$latency" -lt 30000 ] && { settled=1; break; }
    sleep 0.1
done
[ -n "$settled" ] || fail "the null sink's latency did not come down within 15 s (${latency:-unknown} us)"

if [ "$mode" = window ]; then
    # shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
    . "$(dirname "$0")/../../support/own_display.sh"
    started=0
    start_own_display 1600x1200 "$scratch" || started=$?
    xvfb_pid=$own_display_pid
    [ "$started" -eq 0 ] || fail "Xvfb did not start"
else
    timeout 10 tmux -L "$socket" -f /dev/null new-session -d -s idle -x 100 -y 30 "sleep 600" || fail "tmux did not start"
fi

run=(env DL07_VIDEO="$mode" DL07_TIME=00:00:00.00 DL07_SPEAKER=raw SDL_AUDIODRIVER=pulseaudio
     LC_ALL=C.UTF-8 COLORTERM=truecolor "$dl07")
lines=()
for n in $(seq "$runs"); do
    if [ "$mode" = window ]; then
        line=$(timeout 120 "$probe" window dl07_av_sync.monitor -- "${run[@]}" 2>"$scratch/probe.err")
    else
        line=$(timeout 120 "$probe" terminal dl07_av_sync.monitor "$socket" idle -- "${run[@]}" 2>"$scratch/probe.err")
    fi
    case $line in
    "sound after picture:"*) lines+=("$line") ;;
    *) fail "run $n: ${line:-no answer} $(head -n 1 "$scratch/probe.err")" ;;
    esac
done
printf '%s\n' "${lines[@]}" | awk '
    function sort(v, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t } }
    function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    { gsub(/[,;%]/, ""); t[NR] = $5 + 0; c[NR] = $8 + 0; u[NR] = $11 + 0; all = all sprintf(" %+.0f/%+.0f", $5, $8) }
    END {
        sort(t, NR); sort(c, NR); sort(u, NR)
        printf "title %+.1f ms median (%+.1f to %+.1f), credits %+.1f ms median (%+.1f to %+.1f); CPU %.2f %% median (runs:%s ms)\n",
            median(t, NR), t[1], t[NR], median(c, NR), c[1], c[NR], median(u, NR), all
    }'
