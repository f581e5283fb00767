#!/bin/bash
# Standard output that loses what is written to it: the run goes on as on
# DOS, nothing more is written after the first write that failed (a file
# with a gap would pass for whole), and at the end one line names the cause,
# with exit code 1. A closed pipe ends the run by SIGPIPE, as it ends any
# filter, unless SIGPIPE is ignored, which makes it a lost write like another.
#
#   lost_write_test.sh DL07
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
dl07=$1
run() {  # run NAME SHELL-COMMAND: dl07 as "$dl07" in the command, its status in NAME.status
    (
        env -u DISPLAY -u WAYLAND_DISPLAY DL07_VIDEO=none DL07_AUDIO=off dl07="$dl07" \
            timeout 60 bash -c "$2" 2>"$scratch/$1.err" </dev/null
        echo $? >"$scratch/$1.status"
    ) &
    runs+=("$!")
}
# expect NAME STATUS MESSAGE: the status, and the whole of standard error.
expect() {
    local status err
    status=$(cat "$scratch/$1.status")
    err=$(cat "$scratch/$1.err")
    if [ "$status" = "$2" ] && [ "$err" = "$3" ]; then
        echo "ok: $1 -> $status${err:+: $err}"
    else
        mark_failed "$1 gave exit code $status, not $2, and: ${err:0:400}"
    fi
}

run full '"$dl07" >/dev/full'
# A file that may grow to 1 KiB and holds 600 bytes already: the texts fill
# it up, and the next write fails, once SIGXFSZ, which would end the run,
# is ignored.
head -c 600 /dev/zero >"$scratch/short.txt"
run file_too_large 'trap "" XFSZ; ulimit -f 1; "$dl07" >>"'"$scratch"'/short.txt"'
# The reader reads a byte and leaves; the texts of the credits meet the
# closed pipe. Its own status goes to the file, the reader's is left aside.
run closed_pipe_ignored 'trap "" PIPE; "$dl07" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}'
run closed_pipe '"$dl07" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}'
wait "${runs[@]}"
runs=()

expect full 1 "dl07: standard output: No space left on device"
expect file_too_large 1 "dl07: standard output: File too large"
size=$(wc -c <"$scratch/short.txt")
[ "$size" -eq 1024 ] || mark_failed "the file of 1 KiB at most holds $size bytes, not 1024"
expect closed_pipe_ignored 1 "dl07: standard output: Broken pipe"
expect closed_pipe 141 ""
exit $failed
