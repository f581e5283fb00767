#!/bin/bash
# The display goes away mid-run, three ways: the X server ends, the window's
# connection is killed (xdotool windowkill), the window is destroyed from
# outside (xdotool windowclose). Each is met as a closed window: one line
# on standard error, the run goes on unseen and unheard to its end at full
# speed, every text reaches redirected standard output, exit code 0.
#
#   lost_display_test.sh DL07 OUTDIR
# Exit 77: a tool this needs is not installed.
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
dl07=$1 out=$2
needs Xvfb xdotool
mkdir -p "$out"

# The texts of a whole run, as DOS writes them to a file.
expected_bytes=984

for way in server windowkill windowclose; do
    rm -f "$out"/stdout "$out"/stderr "$out"/sound.raw
    own_display
    # The sound on, through SDL's disk driver: a lost display must take it
    # along, as closing the window does.
    DL07_VIDEO=window DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" \
        "$dl07" >"$out/stdout" 2>"$out/stderr" &
    run_pid=$!
    window=""
    for _ in $(seq 300); do
        window=$(tool xdotool search --name '^Dusk Lantern 07$' 2>/dev/null | head -n1)
        [ -n "$window" ] && grep -aq "Dusk Lantern 07" "$out/stdout" && break
        kill -0 "$run_pid" 2>/dev/null || fail "$way: dl07 ended before its window was up: $(cat "$out/stderr")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "$way: no window titled 'Dusk Lantern 07' within 30 s"
    [ "$(wc -c <"$out/stdout")" -lt "$expected_bytes" ] || fail "$way: the run was over before the display went"
    lost=$(now)
    case $way in
        server) kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid="" ;;
        *) tool xdotool "$way" "$window" || fail "xdotool $way did not act" ;;
    esac
    # The title alone plays for twelve seconds: a run that went on paced
    # would still be under way long after these eight.
    for _ in $(seq 80); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$run_pid" 2>/dev/null && fail "$way: dl07 still runs 8 s after the display went: $(cat "$out/stderr")"
    took=$(since "$lost")
    wait "$run_pid"
    status=$?
    run_pid=""
    [ "$status" -eq 0 ] || fail "$way: dl07 ended with exit code $status: $(head -c 600 "$out/stderr")"
    lines=$(wc -l <"$out/stderr")
    [ "$lines" -eq 1 ] || fail "$way: $lines lines on standard error, not one: $(head -c 600 "$out/stderr")"
    case $way in
        windowclose) pattern='^dl07: the window was destroyed from outside; the run finishes unseen and unheard$' ;;
        *) pattern='^dl07: the display :[0-9]+ went away; the run finishes unseen and unheard$' ;;
    esac
    grep -Eq "$pattern" "$out/stderr" || fail "$way: dl07 said: $(cat "$out/stderr")"
    size=$(wc -c <"$out/stdout")
    [ "$size" -eq "$expected_bytes" ] || fail "$way: $size bytes on standard output, not $expected_bytes"
    tail -c 14 "$out/stdout" | grep -aq $'^Coded By NeB\r$' || fail "$way: the last credit line is not at the end"
    echo "ok: $way: the run finished $took s after the display went, exit code 0, $size bytes: $(cat "$out/stderr")"
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done
echo "PASS"
