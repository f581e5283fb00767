#!/bin/bash
# dl07 in a real window under Xvfb, looked at as a user would: the title
# screen's logo in the colour the clock picks, filling a 4:3 window; the
# credit lines lit full red during the hold; a key in the window ending the
# hold at once; and a window closed mid-run ending the run normally.
#
#   window_test.sh DL07 SHOT_CHECK WINDOW_CLOSE OUTDIR
# Screenshots stay in OUTDIR. Exit 77: a tool this needs is not installed.
# Every tool call has a time limit, and the window is looked at only while
# dl07 runs: `import` on a window that has gone waits for a mouse click.
set -u
dl07=$1 check=$2 close_window=$3 out=$4
# shellcheck source-path=SCRIPTDIR source=window_support.sh
. "$(dirname "$0")/window_support.sh" 1600x1200 import convert xdotool
# within START SECONDS: less than SECONDS have passed since START.
within() { awk -v a="$1" -v b="$(now)" -v s="$2" 'BEGIN { exit !(b - a < s) }'; }

check() { tool "$check" "$@"; }

# --- 1. title, credits and a key during the hold -------------------------
start_run whole
sleep 2
title_ok=""
for attempt in $(seq 10); do
    shot title || continue
    if check title "$out/title.rgb" "$width" "$height" >"$out/title.txt"; then title_ok=1; break; fi
    sleep 0.5
done
keep title
cat "$out/title.txt"
[ -n "$title_ok" ] || fail "the title screen is not the logo in light cyan filling a 4:3 window (see $out/title.png)"

# Watch the fade come up; the first frame at full red starts the hold.
# Focused beforehand, and the full-red shot checked only after the key's
# effect is seen, so that nothing slow lies between the hold and the key.
still_running "its window was to be focused"
tool xdotool windowfocus --sync "$window" 2>/dev/null
fading_seen="" full_at=""
while within "$run_started" 40; do
    shot watch || continue
    read -r brightest full < <(check red "$out/watch.rgb" "$width" "$height")
    if [ "$full" -ge 2000 ]; then full_at=$(now); break; fi
    [ "$brightest" -gt 0 ] && fading_seen=$(now)
done
[ -n "$full_at" ] || { keep watch; fail "the credit lines never reached full red (last shot: $out/watch.png)"; }
# Hold the key until its effect is seen, so it goes down once, during the hold.
still_running "a key was to be pressed"
tool xdotool keydown space
key_at=$(now)
mv "$out/watch.rgb" "$out/credits.rgb"

# The hold lasts 36 system ticks, nearly 2 s; pressed early in it, the key must start the fade-out
# at once. Only conclusive if the fade-in was seen shortly before.
ended_at=""
while within "$key_at" 3; do
    shot after-key || continue
    read -r brightest full < <(check red "$out/after-key.rgb" "$width" "$height")
    if [ "$full" -lt 2000 ]; then ended_at=$(now); break; fi
done
tool xdotool keyup space
keep after-key
keep credits
check credits "$out/credits.rgb" "$width" "$height" | tee "$out/credits.txt"
check credits "$out/credits.rgb" "$width" "$height" >/dev/null ||
    fail "the credit screen is not the two credit lines in full red (see $out/credits.png)"
[ -n "$ended_at" ] || fail "the credit lines stayed at full red for 3 s after the key"
if [ -n "$fading_seen" ]; then
    read -r hold_seen key_delay < <(awk -v f="$fading_seen" -v a="$full_at" -v k="$key_at" -v e="$ended_at" \
        'BEGIN { printf "%.2f %.2f", e - f, e - k }')
    echo "fade-in seen, full red until $hold_seen s after it; fade-out began within $key_delay s of the key"
    awk -v h="$hold_seen" 'BEGIN { exit !(h < 1.5) }' ||
        fail "the hold went on for $hold_seen s after the fade-in: the key did not end it"
else
    echo "the polling missed the fade-in, so the key's effect is not conclusive this time"
fi
finish_run "credits" whole

# --- 2. closing the window ends the run the normal way --------------------
# Without a window manager there is no close button to click: the test sends
# the message a window manager sends when it is clicked.
start_run closed
sleep 2
still_running "its window was to be closed"
tool "$close_window" "$window" || fail "the close request could not be sent"
finish_run "window was closed" closed
echo "PASS"
