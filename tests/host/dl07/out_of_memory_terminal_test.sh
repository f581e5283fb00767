#!/bin/bash
# Too little memory in the terminal: under each virtual-memory limit, from
# the least that loads the program up to the first that lets a run go
# through, dl07 either plays to its end or says "dl07: out of memory" in one
# line with exit code 1, and the shell gets its terminal back as it was
# (the normal screen, the cursor shown, the same settings).
#
#   out_of_memory_terminal_test.sh DL07
# Exit 77: tmux is not installed.
source "$(dirname "$0")/../terminal/tmux_support.sh"

floor=4000
until (ulimit -v "$floor" && timeout 20 "$dl07" --version >/dev/null 2>&1); do
    floor=$((floor + 500))
    ((floor <= 400000)) || fail "dl07 --version does not run under any limit up to 400000 KiB"
done
echo "dl07 loads from $floor KiB"

start_terminal 100 30
before=$(stty_state)
out_of_memory=0
for ((limit = floor; ; limit += 500)); do
    ((limit <= floor + 200000)) || fail "no run went through under limits up to $limit KiB"
    rm -f "$work/err"
    type_line "clear; (ulimit -v $limit; exec env DL07_VIDEO=terminal DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=disk \
SDL_DISKAUDIOFILE=/dev/null $dl07 2>$work/err); echo status=\$?"
    wait_for '^status=[0-9]+$' 40 || fail "$limit KiB: the run did not end within 40 s"
    status=$(screen | sed -n 's/^status=\([0-9]*\)$/\1/p' | tail -n1)
    wait_for_flags "1 0" 2 || fail "$limit KiB: exit code $status left the alternate screen or the hidden cursor"
    [[ $(stty_state) == "$before" ]] || fail "$limit KiB: exit code $status left the terminal's settings changed"
    if ((status == 0)); then
        grep -q "out of memory" "$work/err" && fail "$limit KiB: exit code 0 after: $(cat "$work/err")"
        break
    fi
    ((status == 1)) || fail "$limit KiB: exit code $status: $(head -c 400 "$work/err")"
    [[ $(cat "$work/err") == "dl07: out of memory" ]] || fail "$limit KiB: exit code 1 with: $(head -c 400 "$work/err")"
    ((out_of_memory += 1))
done
((out_of_memory > 0)) || fail "every run went through: no limit was tight enough to test"
echo "PASS: $out_of_memory runs out of memory, each with one line, exit code 1 and the terminal given back; through from $limit KiB"
