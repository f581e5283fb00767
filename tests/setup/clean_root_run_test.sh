#!/bin/bash
# A newcomer's first run on a clean Debian machine: the tree copied in as
# git has it, then `scripts/run > out.txt` with no display and no sound. It
# must install what building and running dl07 needs and nothing that only
# the tests, the web page or the package need, build dl07 with that alone
# and leave the intro's texts, and only them, in out.txt. Then scripts/test
# on the same tree must install the rest and build everything (of its
# tests, only a few unit tests run there: the whole suite runs here).
#
#   clean_root_run_test.sh SOURCE_DIR INTRO_TEXTS WORK
# INTRO_TEXTS prints what a whole run writes to a file. WORK keeps the
# outputs, the scripts' messages and what they installed. 77: no clean root.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(realpath "$1") intro_texts=$2 work=$(realpath -m "$3")
. "$here/../support/clean_root.sh"
. "$here/../support/source_tree.sh"

clean_work "$work"
source_tree_tar "$source_dir" > "$work/tree.tar" || { echo "FAIL: could not copy the tree"; exit 1; }
"$intro_texts" > "$work/expected.txt" || { echo "FAIL: $intro_texts"; exit 1; }

clean_root_step "$work" "$here/clean_root_run_inside.sh" "$work" '^ProgramRun\.'

failed=0
step_passed "$work" run "$work/err.txt" "scripts/run failed" || failed=1
if ! cmp -s "$work/expected.txt" "$work/out.txt"; then
    echo "FAIL: scripts/run > out.txt wrote $(stat -c %s "$work/out.txt") bytes, not the intro's $(stat -c %s "$work/expected.txt"):"
    diff <(od -c "$work/expected.txt") <(od -c "$work/out.txt") | head -n 20
    failed=1
fi

# What scripts/run asked apt for by name must be its own list, no more and
# no less; the rest it installed is what that depends on.
comm -13 "$work/before.txt" "$work/after.txt" > "$work/installed.txt"
comm -13 "$work/manual_before.txt" "$work/manual_after.txt" > "$work/asked.txt"
sed 's/#.*//' "$source_dir/scripts/packages-run.txt" | awk 'NF { print $1 }' | sort -u |
    comm -23 - "$work/before.txt" > "$work/run_part.txt"
if ! cmp -s "$work/run_part.txt" "$work/asked.txt"; then
    echo "FAIL: scripts/run asked apt for what packages-run.txt does not list (>), or not for all it lists (<):"
    diff "$work/run_part.txt" "$work/asked.txt" | grep '^[<>]'
    failed=1
fi
echo "scripts/run: $(cat "$work/run.seconds") s; it installed $(wc -l < "$work/installed.txt") packages; apt said: $(grep -E 'newly installed|^Need to get' "$work/err.txt" | tr '\n' ' ')"
[ $failed -eq 0 ] && echo "scripts/run on a clean root: $(stat -c %s "$work/out.txt") bytes of the intro's texts, nothing else"

# scripts/test after it: everything built, the tests it was given passed.
if ! step_passed "$work" test "$work/test.log" "scripts/test after scripts/run failed"; then
    failed=1
elif ! grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/test.log"; then
    echo "FAIL: scripts/test after scripts/run ran no test: $(tail -n 5 "$work/test.log")"
    failed=1
fi
echo "scripts/test after it: $(cat "$work/test.seconds") s; it installed $(comm -13 "$work/after.txt" "$work/after_test.txt" | wc -l) packages more; apt said: $(grep -E 'newly installed|^Need to get' "$work/test.log" | tr '\n' ' ')"
exit $failed
