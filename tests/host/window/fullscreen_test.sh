#!/bin/bash
# Full screen in a real window under a window manager, as a user has it:
# Xvfb with a 1920x1080 screen and openbox managing it. For each of the two
# keys, F11 and Alt+Enter, in a run of its own: the key makes the window
# the screen's size with _NET_WM_STATE_FULLSCREEN set, the title stays 4:3,
# as tall as the screen, with black bars of one width either side; the key
# again gives the window back its earlier size, the state cleared.
#
#   fullscreen_test.sh DL07 SHOT_CHECK OUTDIR
# Screenshots stay in OUTDIR. Exit 77: a tool this needs is not installed.
set -u
dl07=$1 check=$2 out=$3
for tool in Xvfb openbox xprop xwininfo import convert xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.rgb "$out"/*.txt "$out"/display

xvfb_pid="" wm_pid="" run_pid=""
cleanup() {
    [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
tool() { timeout 20 "$@"; }
screen_width=1920 screen_height=1080

# shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
. "$(dirname "$0")/../../support/own_display.sh"
started=0
start_own_display "${screen_width}x${screen_height}" "$out" "$out/xvfb.log" || started=$?
xvfb_pid=$own_display_pid
[ "$started" -eq 0 ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"

# openbox with no key bindings of its own (every key reaches the window),
# and a home of the test's own, so nothing of the user's is read.
mkdir -p "$out/home"
printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"></openbox_config>\n' >"$out/rc.xml"
HOME=$out/home openbox --sm-disable --config-file "$out/rc.xml" >"$out/openbox.log" 2>&1 &
wm_pid=$!
managed=""
for _ in $(seq 100); do
    tool xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { managed=1; break; }
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended: $(cat "$out/openbox.log")"
    sleep 0.1
done
[ -n "$managed" ] || fail "openbox did not take the screen within 10 s"

size() { tool xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
full_screen() { tool xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
still_running() {
    kill -0 "$run_pid" 2>/dev/null && return 0
    wait "$run_pid"
    fail "dl07 ended (exit code $?) while $1: $(cat "$out/dl07-$case_name.err")"
}
# until_state full|windowed SIZE: waits (10 s at most) for the window manager to be done.
until_state() {
    local want=$1 wanted_size=$2
    for _ in $(seq 100); do
        still_running "the window was to become $want"
        if [ "$want" = full ]; then full_screen && [ "$(size)" = "$wanted_size" ] && return 0
        else ! full_screen && [ "$(size)" = "$wanted_size" ] && return 0; fi
        sleep 0.1
    done
    local state
    state=$(tool xprop -id "$window" _NET_WM_STATE)
    fail "$case_name: the window is $(size), $state, not $want at $wanted_size"
}

# case NAME KEY: one run, the key pressed twice.
case_run() {
    case_name=$1
    local key=$2
    DL07_VIDEO=window DL07_TIME=00:00:00.00 DL07_AUDIO=off "$dl07" >/dev/null 2>"$out/dl07-$case_name.err" &
    run_pid=$!
    window=""
    for _ in $(seq 300); do
        window=$(tool xdotool search --onlyvisible --name '^Dusk Lantern 07$' 2>/dev/null | head -n1)
        [ -n "$window" ] && break
        kill -0 "$run_pid" 2>/dev/null || fail "dl07 ended before its window appeared: $(cat "$out/dl07-$case_name.err")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled 'Dusk Lantern 07' within 30 s"
    local windowed
    windowed=$(size)
    echo "$case_name: the window opened at $windowed"
    full_screen && fail "$case_name: the window opened full screen"

    tool xdotool windowactivate --sync "$window" 2>/dev/null
    tool xdotool key --clearmodifiers "$key"
    until_state full "${screen_width}x${screen_height}"
    echo "$case_name: $key made it full screen, ${screen_width}x${screen_height}"
    local ok="" attempt
    for attempt in $(seq 20); do
        still_running "the screen was looked at"
        tool import -window root -depth 8 "rgb:$out/$case_name.rgb" 2>/dev/null &&
            tool "$check" centred-title "$out/$case_name.rgb" "$screen_width" "$screen_height" >"$out/$case_name.txt" &&
            { ok=1; break; }
        sleep 0.2
    done
    tool convert -size "${screen_width}x${screen_height}" -depth 8 "rgb:$out/$case_name.rgb" "$out/$case_name.png"
    cat "$out/$case_name.txt"
    [ -n "$ok" ] || fail "$case_name: the title is not 4:3 and centred on the full screen (see $out/$case_name.png)"

    tool xdotool key --clearmodifiers "$key"
    until_state windowed "$windowed"
    echo "$case_name: $key again gave it back its size, $windowed"

    for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$run_pid" 2>/dev/null && fail "$case_name: dl07 still runs 30 s later"
    wait "$run_pid"
    local status=$?
    run_pid=""
    [ "$status" -eq 0 ] || fail "$case_name: dl07 ended with exit code $status: $(cat "$out/dl07-$case_name.err")"
}

case_run f11 F11
case_run alt-enter alt+Return
echo "PASS"
