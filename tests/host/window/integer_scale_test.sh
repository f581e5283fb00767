#!/bin/bash
# DL07_SCALE=integer in a real window under Xvfb, on a 1920x1080 screen: the
# window opens at a size whole-number factors of the text screen fill
# (2 x 2, 1440x800: the 1080 lines hold no shape nearer 4:3), the title
# fills it block for block, and the credits take the factors nearest 4:3
# that fit (3 across, 4 down: 960x800, centred). Resized by the user to
# 1000x700, the window holds the text screen once, centred, and the credits
# 3 across and 3 down (960x600 comes nearer 4:3 than 640x600, and larger).
#
#   integer_scale_test.sh DL07 SHOT_CHECK OUTDIR
# Screenshots stay in OUTDIR. Exit 77: a tool this needs is not installed.
set -u
dl07=$1 check=$2 out=$3
for tool in Xvfb xwininfo import convert xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.rgb "$out"/*.txt "$out"/display

xvfb_pid="" run_pid=""
cleanup() {
    [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
tool() { timeout 20 "$@"; }

# shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
. "$(dirname "$0")/../../support/own_display.sh"
started=0
start_own_display 1920x1080 "$out" "$out/xvfb.log" || started=$?
xvfb_pid=$own_display_pid
[ "$started" -eq 0 ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"

DL07_VIDEO=window DL07_SCALE=integer DL07_TIME=00:00:00.00 DL07_AUDIO=off "$dl07" >/dev/null 2>"$out/dl07.err" &
run_pid=$!
window=""
for _ in $(seq 300); do
    window=$(tool xdotool search --name '^Dusk Lantern 07$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$run_pid" 2>/dev/null || fail "dl07 ended before its window appeared: $(cat "$out/dl07.err")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Dusk Lantern 07' within 30 s"

size() { tool xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
still_running() {
    kill -0 "$run_pid" 2>/dev/null && return 0
    wait "$run_pid"
    fail "dl07 ended (exit code $?) while $1: $(cat "$out/dl07.err")"
}
# shot NAME: the window's pixels into NAME.rgb and NAME.png.
shot() {
    still_running "its window was watched"
    tool import -window "$window" -depth 8 "rgb:$out/$1.rgb" 2>/dev/null &&
        tool convert -size "$width"x"$height" -depth 8 "rgb:$out/$1.rgb" "$out/$1.png"
}
# expect_title NAME KX KY: the title at those factors, within a few tries
# (the first picture may still be on its way to the screen).
expect_title() {
    local attempt
    for attempt in $(seq 20); do
        shot "$1" && tool "$check" integer-title "$out/$1.rgb" "$width" "$height" "$2" "$3" >"$out/$1.txt" && return 0
        sleep 0.2
    done
    cat "$out/$1.txt"
    fail "the title is not the text screen blown up $2 across and $3 down in the ${width}x${height} window (see $out/$1.png)"
}
# expect_credits NAME KX KY: waits for the credits' glow and checks it.
expect_credits() {
    local attempt
    for attempt in $(seq 300); do
        still_running "the credits were awaited"
        if shot "$1" && tool "$check" integer-credits "$out/$1.rgb" "$width" "$height" "$2" "$3" >"$out/$1.txt"; then
            return 0
        fi
        sleep 0.1
    done
    cat "$out/$1.txt"
    fail "the credits never showed blown up $2 across and $3 down in the ${width}x${height} window (see $out/$1.png)"
}

read -r width height < <(size | tr x ' ')
echo "window opened at ${width}x${height}"
[ "${width}x${height}" = 1440x800 ] ||
    fail "the window opened at ${width}x${height}, not at 1440x800, the text screen 2 across and 2 down"
expect_title title-1440x800 2 2
cat "$out/title-1440x800.txt"

# The user resizes the window: the factors follow.
still_running "its window was to be resized"
tool xdotool windowsize --sync "$window" 1000 700 2>/dev/null
read -r width height < <(size | tr x ' ')
[ "${width}x${height}" = 1000x700 ] || fail "the window could not be resized to 1000x700 (it is ${width}x${height})"
expect_title title-1000x700 1 1
cat "$out/title-1000x700.txt"
expect_credits credits-1000x700 3 3
cat "$out/credits-1000x700.txt"

# And back to the opening size, where the credits take 3 across, 4 down.
tool xdotool windowsize --sync "$window" 1440 800 2>/dev/null
read -r width height < <(size | tr x ' ')
expect_credits credits-1440x800 3 4
cat "$out/credits-1440x800.txt"

for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && fail "dl07 still runs 30 s after the credits"
wait "$run_pid"
status=$?
run_pid=""
[ "$status" -eq 0 ] || fail "dl07 ended with exit code $status: $(cat "$out/dl07.err")"
echo "PASS"
