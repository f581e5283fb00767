# A locale whose character set is not UTF-8 (LC_ALL=C, LANG=C, a Latin-1
# locale) gets the picture in plain ASCII, the blocks and shades as the
# ASCII characters nearest their shapes, so that the logo still reads; a
# UTF-8 locale gets the blocks themselves.
source "$(dirname "$0")/tmux_support.sh"
start_terminal 100 30
non_ascii() { screen | LC_ALL=C grep -c '[^ -~]'; }
stop_run() {  # stop_run WHAT: Ctrl-C, and the shell's prompt back
    press C-c
    wait_for_flags "1 0" 5 || fail "$1: the terminal was not given back after Ctrl-C"
    type_line 'echo status=$?'
    wait_for '^status=130$' 5 || fail "$1: Ctrl-C did not end the run"
}
for locale in "LC_ALL=C" "LC_ALL= LANG=C" "LC_ALL=en_US.ISO-8859-1" "LC_ALL= LANG=POSIX"; do
    run_dl07 DL07_TIME=00:00:00.00 $locale -- ""
    wait_for 'Dusk Lantern 07' 5 || fail "$locale: no title screen"
    expect_picture_line 23 "                              . Dusk Lantern 07 ."
    expect_picture_line 5 "                           _"
    expect_picture_line 20 "                            \""
    expect_picture_line 12 "             ::::::|#.#|::|#.#|:|#.#|:::|#.#|:::|#.#|:::_#.#\"|::::::"
    [[ $(non_ascii) == 0 ]] || fail "$locale: the picture has characters beyond ASCII"
    stop_run "$locale"
done
run_dl07 DL07_TIME=00:00:00.00 LC_ALL=C.UTF-8 -- ""
wait_for '^ {40}∙ Dusk Lantern 07 ∙$' 5 || fail "C.UTF-8: the signature line is not drawn in UTF-8"
expect_picture_line 12 "             ▒▒▒▒▒▒│█░█│▒▒│█░█│▒│█░█│▒▒▒│█░█│▒▒▒│█░█│▒▒▒▄█░█▀│▒▒▒▒▒▒"
stop_run C.UTF-8
echo "PASS: ASCII shapes under C, POSIX and Latin-1 locales, UTF-8 under a UTF-8 one"
