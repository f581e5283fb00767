# In a terminal larger than the picture the picture stands in its middle,
# the odd cell to the right and below, on black all round as in the window,
# and moves to the middle again when the terminal is resized; a terminal of
# the picture's width has it from the left edge, one a row short from the
# top.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 120 41
run_dl07 DL07_TIME=00:00:00.00 -- ""
wait_for 'Dusk Lantern 07' 5 || fail "no title screen"
signature="∙ Dusk Lantern 07 ∙"
# expect_at ROW COLUMN TEXT: TEXT starts in column COLUMN (from 1) of pane row ROW.
expect_at() {
    local got
    got=$(line "$1")
    [[ $got == "$(printf '%*s' $(($2 - 1)) '')$3"* ]] || fail "pane row $1 does not have '$3' from column $2: '$got'"
}
# Nothing of the picture outside rows TOP+1..TOP+25 and columns LEFT+1..LEFT+80.
expect_margins() {
    local top=$1 left=$2 rows cols text row=0
    read -r cols rows < <(tm display -p -t run '#{pane_width} #{pane_height}')
    while IFS= read -r text; do
        row=$((row + 1))
        if ((row <= top || row > top + 25)); then
            [[ -z ${text// /} ]] || fail "pane row $row is outside the picture but holds '$text'"
        else
            [[ -z ${text:0:left} || ${text:0:left} =~ ^\ *$ ]] || fail "left margin of pane row $row holds '$text'"
            ((${#text} <= left + 80)) || fail "pane row $row reaches past the picture: '$text'"
        fi
    done < <(screen)
    ((row == rows)) || fail "the pane has $row rows, not $rows"
}

# 120x41: 20 columns to the left, 8 rows above.
wait_for "^ {50}$signature\$" 5 || fail "the signature line is not centred in 120x41"
expect_at 31 51 "$signature"
expect_at 13 48 "▄"
expect_margins 8 20
screen -e -N | sed -n 1p | grep -qF $'\e[48;5;16m' || fail "the margin is not black"
screen -e -N | grep -qF $'\e[49m' && fail "somewhere the terminal's own background shows through"

resize 151 50  # 35 to the left, 12 above
wait_for "^ {65}$signature\$" 5 || fail "the picture did not move to the middle of 151x50"
expect_at 35 66 "$signature"
expect_at 17 63 "▄"
expect_margins 12 35

resize 80 24  # one row short: from the top-left corner, the last row cut off
wait_for "^ {30}$signature\$" 5 || fail "the picture is not at the top-left of 80x24"
expect_at 23 31 "$signature"
expect_at 5 28 "▄"
expect_margins 0 0

resize 81 26  # the odd column and row go to the right and below
wait_for "^ {30}$signature\$" 5 || fail "the picture is not at the top-left of 81x26"
expect_at 5 28 "▄"
expect_margins 0 0

press C-c
wait_for_flags "1 0" 5 || fail "terminal not restored after Ctrl-C"
echo "PASS: the picture stands in the middle of the terminal, and stays there through resizes"
