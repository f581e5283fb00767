#!/bin/bash
# dl07 started with standard input, output or error closed: nothing it opens
# takes their numbers, so its texts never go into a pipe or a file of its
# own. Each closed one is open on /dev/null, the wrong way round, so that a
# write to it fails as it would have and the message names that cause.
#
#   closed_descriptors_test.sh DL07
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
dl07=$1

# --help with its output closed: one line naming the cause, exit code 1.
for closing in ">&-" ">&- <&-" ">&- <&- 3>&-"; do
    eval "timeout 10 \"\$dl07\" --help $closing 2>\"\$scratch/err\""
    status=$?
    err=$(cat "$scratch/err")
    if [ "$status" -eq 1 ] && [ "$err" = "dl07: standard output: Bad file descriptor" ]; then
        echo "ok: dl07 --help $closing -> 1: $err"
    else
        mark_failed "dl07 --help $closing gave exit code $status and: $err"
    fi
done

# A run with all three closed: while it plays, each of them is /dev/null,
# and none is a pipe, the run's own wake-up pipe included.
env -u DISPLAY -u WAYLAND_DISPLAY DL07_VIDEO=none DL07_AUDIO=off "$dl07" <&- >&- 2>&- &
run_pid=$!
# Under way once its wake-up pipe is open: both ends of one pipe held.
pipe_held() {
    for fd in /proc/"$run_pid"/fd/*; do readlink "$fd"; done 2>/dev/null | grep '^pipe:' | sort | uniq -d | grep -q .
}
for _ in $(seq 100); do
    pipe_held && break
    sleep 0.1
done
if ! pipe_held; then
    mark_failed "the run did not open its wake-up pipe within 10 s"
else
    held=$(for fd in /proc/"$run_pid"/fd/*; do printf ' %s->%s' "${fd##*/}" "$(readlink "$fd")"; done)
    right=1
    for fd in 0 1 2; do
        target=$(readlink /proc/"$run_pid"/fd/$fd)
        [ "$target" = /dev/null ] || { mark_failed "descriptor $fd of a run started with it closed is $target:$held"; right=""; }
    done
    [ -n "$right" ] && echo "ok: a run started with 0, 1 and 2 closed has them on /dev/null:$held"
fi
kill -TERM "$run_pid"
wait "$run_pid"
status=$?
run_pid=""
[ "$status" -eq 143 ] || mark_failed "SIGTERM ended the run with status $status, not 143"
exit $failed
