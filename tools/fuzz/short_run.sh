#!/usr/bin/env bash
# A short, fixed run of one fuzz target, as the test run makes it: the same
# executions every time (a fixed seed and count), so that a target that no
# longer builds, crashes or leaks fails the suite. Long runs: tools/fuzz/run.sh.
#
#   short_run.sh FUZZER SEEDS WORKDIR [RUNS]
set -euo pipefail
fuzzer=$(realpath "$1") seeds=$(realpath "$2") work=$(realpath -m "$3") runs=${4:-20000}
target=$(basename "$fuzzer" | sed -e 's/^dl07_//' -e 's/_fuzz$//')
# A dictionary written at build time from the programs' lists, beside the
# target, else one kept with the sources.
dict=$(dirname "$fuzzer")/$target.dict
[ -f "$dict" ] || dict=$(dirname "$0")/$target.dict
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work"
options=(-seed=1 -runs="$runs" -timeout=10 -max_len=2048 -rss_limit_mb=2048 -print_final_stats=1)
[ -f "$dict" ] && options+=(-dict="$dict")
# New inputs go into the first folder, the work one; the seeds stay as committed.
timeout 280 "$fuzzer" "${options[@]}" corpus "$seeds" 2>fuzz.log || {
    status=$?
    tail -n 40 fuzz.log
    echo "FAIL: $(basename "$fuzzer") ended with status $status (inputs and log in $work)"
    exit 1
}
grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' fuzz.log | tail -n 2
echo "PASS: $(basename "$fuzzer"), $runs executions, nothing found"
