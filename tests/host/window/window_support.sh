# Sourced by the window tests: an X display of the test's own, dl07 in a
# window on it, and what each such test does with them. The sourcing script
# sets `dl07` and `out` first:
#   . window_support.sh WIDTHxHEIGHT TOOL...
# checks that each TOOL is installed (exit 77 when one is not), empties OUTDIR
# of earlier pictures, and starts Xvfb with a screen of that size. Whatever
# the test starts is stopped when it ends, however it ends.
window_screen=$1
shift
# shellcheck source-path=SCRIPTDIR source=../../support/script_tools.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/script_tools.sh"
needs Xvfb xwininfo "$@"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.rgb "$out"/*.txt "$out"/*.err "$out"/display

xvfb_pid="" wm_pid="" run_pid=""
cleanup() {
    [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

# shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/own_display.sh"
started=0
start_own_display "$window_screen" "$out" "$out/xvfb.log" || started=$?
xvfb_pid=$own_display_pid
[ "$started" -eq 0 ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"
echo "display $DISPLAY"

# start_run NAME [VARIABLE=VALUE...]: dl07 in the background, with standard
# output on /dev/null (not a file, so the texts go on the screen), and waits
# for its window: `window`, its `width` and `height`. The window is asked for
# by name: left to choose, dl07 would run unseen when it cannot open one,
# and the test would only learn that when the run ended.
start_run() {
    local name=$1
    shift
    env DL07_VIDEO=window DL07_TIME=00:00:00.00 DL07_AUDIO=off "$@" "$dl07" >/dev/null 2>"$out/dl07-$name.err" &
    run_pid=$!
    run_started=$(now)
    window=""
    for _ in $(seq 300); do
        window=$(tool xdotool search --onlyvisible --name '^Dusk Lantern 07$' 2>/dev/null | head -n1)
        [ -n "$window" ] && break
        kill -0 "$run_pid" 2>/dev/null || fail "dl07 ended before its window appeared: $(cat "$out/dl07-$name.err")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled 'Dusk Lantern 07' within 30 s"
    read -r width height < <(window_size | tr x ' ')
    echo "window $window: ${width}x${height}"
}

# shot NAME: the window's pixels into NAME.rgb, while dl07 runs (`import` on
# a window that has gone waits for a mouse click); keep NAME: also into NAME.png.
shot() {
    still_running "its window was watched"
    tool import -window "$window" -depth 8 "rgb:$out/$1.rgb" 2>/dev/null
}
keep() { tool convert -size "${width}x${height}" -depth 8 "rgb:$out/$1.rgb" "$out/$1.png"; }

# The window's size as WIDTHxHEIGHT.
window_size() { tool xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# still_running WHAT: dl07 has not ended (its window is still there).
still_running() {
    kill -0 "$run_pid" 2>/dev/null && return 0
    wait "$run_pid"
    fail "dl07 ended (exit code $?) while $1: $(cat "$out"/dl07-*.err)"
}

# finish_run WHAT NAME: dl07 ends, with exit code 0, within 30 s of WHAT.
finish_run() {
    local status
    for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$run_pid" 2>/dev/null && fail "dl07 still runs 30 s after the $1"
    wait "$run_pid"
    status=$?
    run_pid=""
    [ "$status" -eq 0 ] || fail "dl07 ended with exit code $status: $(cat "$out/dl07-$2.err")"
    echo "dl07 ended with exit code 0 after $(since "$run_started") s"
}
