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
# shellcheck source-path=SCRIPTDIR source=window_support.sh
. "$(dirname "$0")/window_support.sh" 1920x1080 import convert xdotool
start_run integer DL07_SCALE=integer

# expect_title NAME KX KY: the title at those factors, within a few tries
# (the first picture may still be on its way to the screen).
expect_title() {
    local attempt
    for attempt in $(seq 20); do
        shot "$1" && keep "$1" && tool "$check" integer-title "$out/$1.rgb" "$width" "$height" "$2" "$3" >"$out/$1.txt" && return 0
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
        if shot "$1" && keep "$1" && tool "$check" integer-credits "$out/$1.rgb" "$width" "$height" "$2" "$3" >"$out/$1.txt"; then
            return 0
        fi
        sleep 0.1
    done
    cat "$out/$1.txt"
    fail "the credits never showed blown up $2 across and $3 down in the ${width}x${height} window (see $out/$1.png)"
}

[ "${width}x${height}" = 1440x800 ] ||
    fail "the window opened at ${width}x${height}, not at 1440x800, the text screen 2 across and 2 down"
expect_title title-1440x800 2 2
cat "$out/title-1440x800.txt"

# The user resizes the window: the factors follow.
still_running "its window was to be resized"
tool xdotool windowsize --sync "$window" 1000 700 2>/dev/null
read -r width height < <(window_size | tr x ' ')
[ "${width}x${height}" = 1000x700 ] || fail "the window could not be resized to 1000x700 (it is ${width}x${height})"
expect_title title-1000x700 1 1
cat "$out/title-1000x700.txt"
expect_credits credits-1000x700 3 3
cat "$out/credits-1000x700.txt"

# And back to the opening size, where the credits take 3 across, 4 down.
tool xdotool windowsize --sync "$window" 1440 800 2>/dev/null
read -r width height < <(window_size | tr x ' ')
expect_credits credits-1440x800 3 4
cat "$out/credits-1440x800.txt"

finish_run credits integer
echo "PASS"
