# Sourced by the terminal tests: a private tmux server with one pane running
# a plain interactive shell, and helpers to type on it and read it back.
# Usage from a test: source tmux_support.sh; start_terminal COLUMNS ROWS
set -u
export LC_ALL=C.UTF-8

dl07=${1:?usage: $0 PATH_TO_DL07}
if ! command -v tmux >/dev/null; then
    echo "SKIP: tmux is not installed"
    exit 77
fi
socket="dl07-test-$(basename "$0" .sh)-$$"
work=$(mktemp -d)
# Every call to the test's tmux server has a time limit.
tm() { timeout 10 tmux -L "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

# Where dl07 puts the 80x25 picture in a pane of COLUMNS x ROWS: in its
# middle, the odd cell to the right and below.
picture_top=0 picture_left=0
picture_in() {
    picture_left=$(($1 > 80 ? ($1 - 80) / 2 : 0))
    picture_top=$(($2 > 25 ? ($2 - 25) / 2 : 0))
}

start_terminal() {
    picture_in "$1" "$2"
    tm -f /dev/null new-session -d -s run -x "$1" -y "$2" \
        "env -u COLORTERM PS1='$ ' HISTFILE=/dev/null TERM=tmux-256color bash --norc --noprofile -i"
    wait_for '^\$ ?$' 5 || fail "no shell prompt"
}

type_line() {
    tm send-keys -t run -l "$1"
    tm send-keys -t run Enter
}
press() { tm send-keys -t run "$@"; }
screen() { tm capture-pane -t run -p "$@" 2>/dev/null; }
line() { screen | sed -n "${1}p"; }
flags() { tm display -p -t run '#{cursor_flag} #{alternate_on}' 2>/dev/null; }
resize() {
    picture_in "$1" "$2"
    tm resize-window -t run -x "$1" -y "$2"
}

# wait_for REGEX SECONDS [capture options]: until a line of the pane matches.
wait_for() {
    local pattern=$1 seconds=$2
    shift 2
    local tries=$((seconds * 20))
    while ((tries-- > 0)); do
        screen "$@" | grep -qE -- "$pattern" && return 0
        sleep 0.05
    done
    return 1
}

wait_for_flags() {
    local want=$1 tries=$(($2 * 20))
    while ((tries-- > 0)); do
        [[ $(flags) == "$want" ]] && return 0
        sleep 0.05
    done
    return 1
}

fail() {
    echo "FAIL: $*"
    echo "---- the pane (cursor_flag alternate_on: $(flags)) ----"
    screen
    exit 1
}

expect_line() {
    local row=$1 want=$2 got
    got=$(line "$row")
    [[ $got == "$want" ]] || fail "row $row is '$got', not '$want'"
}

# Row ROW (1 to 25) of the picture, without the margin to its left; where
# the margin is not blank, says so and returns 1.
picture_line() {
    local text
    text=$(line $((picture_top + $1)))
    if [[ ! ${text:0:picture_left} =~ ^\ *$ ]]; then
        echo "the margin left of picture row $1 is not blank: '$text'"
        return 1
    fi
    echo "${text:picture_left}"
}
# Row ROW of the picture must read WANT, and the margin be blank.
expect_picture_line() {
    local row=$1 want=$2 got margin
    got=$(line $((picture_top + row)))
    printf -v margin '%*s' "$picture_left" ''
    [[ -z $want && -z $got ]] || [[ $got == "$margin$want" ]] ||
        fail "picture row $row (pane row $((picture_top + row))) is '$got', not '$margin$want'"
}

# Terminal settings as stty tells them, run from the shell between commands.
stty_state() {
    rm -f "$work/stty"
    type_line "stty -g > $work/stty"
    local tries=100
    while ((tries-- > 0)) && [[ ! -s $work/stty ]]; do sleep 0.05; done
    cat "$work/stty"
}

run_dl07() {  # run_dl07 [VARIABLE=VALUE...] [-- SHELL SUFFIX]
    local settings="DL07_VIDEO=terminal DL07_AUDIO=off" suffix="; echo status=\$?"
    while (($#)); do
        if [[ $1 == -- ]]; then suffix=$2; break; fi
        settings+=" $1"
        shift
    done
    type_line "clear; $settings $dl07$suffix"
}
