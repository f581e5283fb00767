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
screen_width=1920 screen_height=1080
# shellcheck source-path=SCRIPTDIR source=window_support.sh
. "$(dirname "$0")/window_support.sh" "${screen_width}x${screen_height}" openbox xprop import convert xdotool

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

full_screen() { tool xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }

# until_state full|windowed SIZE: waits (10 s at most) for the window manager to be done.
until_state() {
    local want=$1 wanted_size=$2
    for _ in $(seq 100); do
        still_running "the window was to become $want"
        if [ "$want" = full ]; then full_screen && [ "$(window_size)" = "$wanted_size" ] && return 0
        else ! full_screen && [ "$(window_size)" = "$wanted_size" ] && return 0; fi
        sleep 0.1
    done
    local state
    state=$(tool xprop -id "$window" _NET_WM_STATE)
    fail "$case_name: the window is $(window_size), $state, not $want at $wanted_size"
}

# case_run NAME KEY: one run, the key pressed twice.
case_run() {
    case_name=$1
    local key=$2
    start_run "$case_name"
    local windowed=${width}x${height}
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

    finish_run "title" "$case_name"
}

case_run f11 F11
case_run alt-enter alt+Return
echo "PASS"
