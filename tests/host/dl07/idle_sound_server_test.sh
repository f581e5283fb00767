#!/bin/bash
# The tune as heard through a sound server whose output stood idle: a null
# sink of a PulseAudio daemon of the test's own renders two seconds ahead
# while nothing plays, as a desktop's server may take long to wake a
# suspended card, and the run must not begin before its sound can be
# heard, or the first notes are lost. The sink's monitor is recorded and
# must hold the whole theme, both passes, from its first note.
#
#   idle_sound_server_test.sh DL07 TUNE_CHECK
# Exit 77: no PulseAudio, or no pulseaudio driver in this SDL.
dl07=$1 check=$2
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
needs pulseaudio pactl parec
record_pid=""
stop_sound_server() {
    [ -n "$record_pid" ] && kill_tree "$record_pid"
    [ -n "${own_sound_server_pid:-}" ] && kill_tree "$own_sound_server_pid"
}
trap 'stop_sound_server; cleanup' EXIT

# shellcheck source-path=SCRIPTDIR source=../../support/own_sound_server.sh
. "$(dirname "$0")/../../support/own_sound_server.sh"
start_own_sound_server "$scratch" dl07_idle || fail "$own_sound_server_error"

timeout 120 parec -d dl07_idle.monitor --format=float32le --channels=1 --rate=48000 --raw >"$scratch/heard.raw" &
record_pid=$!
disown "$record_pid"
for _ in $(seq 100); do
    [ "$(tool pactl list short source-outputs | wc -l)" -gt 0 ] && break
    sleep 0.1
done
[ "$(tool pactl list short source-outputs | wc -l)" -gt 0 ] || fail "the monitor's recording did not start"

DL07_VIDEO=none DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=pulseaudio timeout 120 "$dl07" >/dev/null 2>"$scratch/dl07.err"
status=$?
grep -q "no sound" "$scratch/dl07.err" && { echo "skipped: $(cat "$scratch/dl07.err")"; exit 77; }
[ "$status" -eq 0 ] || fail "dl07 ended with exit code $status: $(cat "$scratch/dl07.err")"
# The tune ended seconds before the credits did, so all of it is in.
kill_tree "$record_pid"
record_pid=""
timeout 60 "$check" "$scratch/heard.raw" >"$scratch/tune.txt"
heard=$?
cat "$scratch/tune.txt"
[ "$heard" -eq 0 ] || fail "the recording through an idle server does not hold the whole tune"
echo "PASS"
