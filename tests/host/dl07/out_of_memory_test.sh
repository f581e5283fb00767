#!/bin/bash
# Too little memory, wherever the allocation that fails lies (dl07's own,
# SDL's, a thread's stack, before the run or in the middle of it): each run
# under a virtual-memory limit either plays to its end, or says "dl07: out
# of memory" in one line and ends with exit code 1; never an abort. The
# limits go up from the least that loads the program, until runs go through.
#
#   out_of_memory_test.sh DL07 window|none OUTDIR
# Exit 77: a tool this needs is not installed.
# shellcheck source-path=SCRIPTDIR source=run_support.sh
. "$(dirname "$0")/run_support.sh"
dl07=$1 mode=$2 out=$3
mkdir -p "$out"
rm -f "$out"/run.*

if [ "$mode" = window ]; then
    needs Xvfb
    own_display
fi

# The least limit (KiB) under which the program loads at all.
floor=4000
until (ulimit -v "$floor" && timeout 20 "$dl07" --version >/dev/null 2>&1); do
    floor=$((floor + 500))
    [ "$floor" -le 400000 ] || fail "dl07 --version does not run under any limit up to 400000 KiB"
done
echo "dl07 loads from $floor KiB"

# run LIMIT: one whole run under the limit, its results in run.LIMIT.*
run() {
    (
        ulimit -v "$1"
        DL07_VIDEO=$mode DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
            timeout 60 "$dl07" >"$out/run.$1.out" 2>"$out/run.$1.err" </dev/null
        echo $? >"$out/run.$1.status"
    ) &
    runs+=("$!")
}

step=500 batch=6 out_of_memory=0 through=0 limit=$floor
while [ "$through" -eq 0 ]; do
    [ "$limit" -le $((floor + 200000)) ] || fail "no run went through under limits up to $limit KiB"
    limits=$(seq "$limit" "$step" $((limit + (batch - 1) * step)))
    runs=()
    for l in $limits; do run "$l"; done
    wait "${runs[@]}"
    runs=()
    for l in $limits; do
        status=$(cat "$out/run.$l.status")
        case $status in
            0)
                size=$(wc -c <"$out/run.$l.out")
                [ "$size" -eq 984 ] || fail "$l KiB: the run went through with $size bytes of texts, not 984"
                grep -q "out of memory" "$out/run.$l.err" && fail "$l KiB: exit code 0 after: $(cat "$out/run.$l.err")"
                through=$((through + 1))
                ;;
            1)
                [ "$(cat "$out/run.$l.err")" = "dl07: out of memory" ] ||
                    fail "$l KiB: exit code 1 with: $(head -c 400 "$out/run.$l.err")"
                out_of_memory=$((out_of_memory + 1))
                ;;
            *) fail "$l KiB: exit code $status: $(head -c 400 "$out/run.$l.err")" ;;
        esac
    done
    limit=$((limit + batch * step))
done
[ "$out_of_memory" -gt 0 ] || fail "every run went through: no limit was tight enough to test"
echo "ok: $mode: $out_of_memory runs out of memory, each with one line and exit code 1, then $through through"
echo "PASS"
