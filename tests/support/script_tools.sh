# Sourced by the test scripts that run dl07 and look at what it shows: the
# few helpers every one of them uses, alike.
# fail: the test ends here, failed.
fail() { echo "FAIL: $*"; exit 1; }
# tool COMMAND...: an outside tool, never waited for longer than 20 s.
tool() { timeout 20 "$@"; }
now() { date +%s.%N; }
# since START: the seconds from START (a `now`) until now.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# needs TOOL...: the test is skipped (77) when one is not installed.
needs() {
    local needed
    for needed in "$@"; do
        command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
    done
}
