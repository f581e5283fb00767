# A DISPLAY that names no X server: left to choose, dl07 draws in the
# terminal instead of opening a window that no one can see.
source "$(dirname "$0")/tmux_support.sh"
for n in $(seq 97 199); do [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break; done
start_terminal 100 30
type_line "clear; DISPLAY=:$n DL07_AUDIO=off DL07_TIME=00:00:00.00 $dl07 2>$work/err; echo status=\$?"
wait_for '^ {40}∙ Dusk Lantern 07 ∙$' 10 || fail "no title screen in the terminal with DISPLAY=:$n: $(cat "$work/err")"
wait_for '^status=0$' 30 || fail "the run did not end with status 0"
[[ -s $work/err ]] && fail "the fallback to the terminal said: $(cat "$work/err")"
echo "PASS: with DISPLAY=:$n naming no X server, the run is drawn in the terminal"
