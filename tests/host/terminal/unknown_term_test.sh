# A terminal type that terminfo cannot place the cursor on (dumb, a name the
# database does not know): DL07_VIDEO=terminal fails with exit code 1 and
# one line that names TERM, and the terminal is left as it was.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
before=$(stty_state)
for term in dumb dl07-no-such-terminal; do
    rm -f "$work/err"
    type_line "clear; TERM=$term DL07_VIDEO=terminal DL07_AUDIO=off $dl07 2>$work/err; echo status=\$?"
    wait_for '^status=[0-9]+$' 30 || fail "TERM=$term: the run did not end"
    screen | grep -q '^status=1$' || fail "TERM=$term: $(screen | grep '^status=') where 1 was due"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "TERM=$term: not one line on standard error: $(cat "$work/err")"
    grep -qF "TERM=$term" "$work/err" || fail "TERM=$term: the message does not name TERM: $(cat "$work/err")"
    [[ $(flags) == "1 0" ]] || fail "TERM=$term: the screen or the cursor was taken"
    [[ $(stty_state) == "$before" ]] || fail "TERM=$term: terminal settings changed"
    echo "ok: TERM=$term: $(cat "$work/err")"
done
echo "PASS: a terminal that cannot be drawn on is refused with a reason naming TERM"
