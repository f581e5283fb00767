#!/bin/bash
# What dl07 says before a run, in the order that explains: the picture is
# opened before the sound device, so a front end that cannot be had is the
# one line said, with nothing about sound; left to choose with nothing to
# show on, one line says why the run is unseen; and values are shown with
# their ends, as they were typed.
#
#   messages_test.sh DL07
# Exit 77: setsid or script is not installed.
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
dl07=$1
needs setsid script
# A sound device that cannot be opened, so that a word about sound would be said.
failing_sound=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/no/such/folder/sound.raw")

# expect_alone WHAT STATUS PATTERN: the run's status, and one line on
# standard error (in $scratch/err) matching PATTERN.
expect_alone() {
    local status=$2 got err
    got=$(cat "$scratch/status")
    err=$(cat "$scratch/err")
    if [ "$got" -eq "$status" ] && [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -Eq -- "$3" "$scratch/err"; then
        echo "ok: $1 -> $got: $err"
    else
        mark_failed "$1 gave exit code $got (wanted $status) and: ${err:0:400}"
    fi
}

# No session and no controlling terminal, standard output a file: neither
# a display nor a terminal to be had.
alone() { env -u DISPLAY -u WAYLAND_DISPLAY "$@" timeout 20 setsid -w "$dl07" >"$scratch/out" 2>"$scratch/err" </dev/null; echo $? >"$scratch/status"; }

alone DL07_VIDEO=window "${failing_sound[@]}"
expect_alone "DL07_VIDEO=window with no display" 1 '^dl07: cannot open a window: no display: '
alone DL07_VIDEO=terminal "${failing_sound[@]}"
expect_alone "DL07_VIDEO=terminal with no terminal" 1 '^dl07: cannot use the terminal: '

# unseen WHAT COMMAND...: a run left to choose, ended by SIGTERM once it has
# said its first line; the line is in $scratch/err.
unseen() {
    local what=$1
    shift
    rm -f "$scratch/pid" "$scratch/err"
    "$@" &
    run_pid=$!
    for _ in $(seq 100); do
        [ -s "$scratch/err" ] && [ -s "$scratch/pid" ] && break
        kill -0 "$run_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$scratch/pid" ] && kill -TERM "$(cat "$scratch/pid")" 2>/dev/null
    wait "$run_pid"
    run_pid=""
    # A run that said nothing would still run; SIGTERM ended it, and it said its one line.
    [ -s "$scratch/err" ] || { mark_failed "$what said nothing of why the run is unseen"; return; }
    echo 143 >"$scratch/status"
}
unseen "left to choose, with neither a display nor a terminal" \
    env -u DISPLAY -u WAYLAND_DISPLAY DL07_AUDIO=off timeout 20 setsid -w sh -c \
    'echo $$ >"$1/pid"; exec "$2" >"$1/out" 2>"$1/err" </dev/null' sh "$scratch" "$dl07"
[ -s "$scratch/err" ] && expect_alone "left to choose, with neither a display nor a terminal" 143 \
    '^dl07: nothing to show the intro on, so it runs unseen \(no display: .*; no terminal: .*\)$'
# A terminal of its own (script gives it one) that says it cannot draw.
unseen "left to choose, on a terminal that cannot draw" \
    env -u DISPLAY -u WAYLAND_DISPLAY TERM=dumb DL07_AUDIO=off timeout 20 script -q -e -c \
    "sh -c 'echo \$\$ >\"$scratch/pid\"; exec \"$dl07\" 2>\"$scratch/err\"'" /dev/null >/dev/null </dev/null
[ -s "$scratch/err" ] && expect_alone "left to choose, on a terminal that cannot draw" 143 \
    '^dl07: nothing to show the intro on, so it runs unseen \(no display: .*; TERM=dumb names a terminal that cannot place its cursor\)$'

# Values and arguments with their ends shown, UTF-8 as it is.
shown() {  # shown WHAT PATTERN COMMAND...
    local what=$1 pattern=$2
    shift 2
    "$@" >/dev/null 2>"$scratch/err" </dev/null
    echo $? >"$scratch/status"
    expect_alone "$what" 2 "$pattern"
}
shown "dl07 ''" "^dl07: unexpected argument ''; " timeout 20 "$dl07" ''
shown "dl07 'intro '" "^dl07: unexpected argument 'intro '; " timeout 20 "$dl07" 'intro '
shown "DL07_VIDEO='window '" "^dl07: DL07_VIDEO='window ' is not one of its values" env DL07_VIDEO='window ' timeout 20 "$dl07"
shown "DL07_SCALE=shärp" "^dl07: DL07_SCALE='shärp' is not one of its values" env DL07_SCALE='shärp' timeout 20 "$dl07"
exit $failed
