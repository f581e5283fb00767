#!/bin/bash
# dl07's arguments as a user types them: --help and --version answer at once
# on standard output without starting the intro; anything else is refused in
# one line on standard error with exit code 2, before the intro starts.
#
#   arguments_test.sh DL07 VERSION
set -u
dl07=$1 version=$2
failed=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*"; failed=1; }

# run CODE ARGS...: runs dl07 with no display or sound; the intro would take
# 16 s, so a request that plays it hits the timeout.
run() {
    local code=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY DL07_AUDIO=off DL07_VIDEO=none timeout 10 "$dl07" "$@" >"$out" 2>"$err" </dev/null
    local status=$?
    [ "$status" -eq "$code" ] || fail "dl07 $* gave exit code $status, not $code: $(head -c 300 "$err")"
    return 0
}

run 0 --help
head -n 1 "$out" | grep -q '^Usage: dl07 ' || fail "dl07 --help does not start with a usage line: $(head -n 1 "$out")"
grep -q 'DL07_VIDEO=window|terminal|none' "$out" || fail "dl07 --help does not list DL07_VIDEO"
[ -s "$err" ] && fail "dl07 --help wrote to standard error: $(cat "$err")"
echo "ok: dl07 --help, $(wc -l < "$out") lines"

run 0 --version
[ "$(head -n 1 "$out")" = "dl07 (Dusk Lantern 07) $version" ] || fail "dl07 --version says: $(head -n 1 "$out")"
grep -q 'VileR' "$out" && grep -q 'CC BY-SA 4.0' "$out" || fail "dl07 --version leaves out the fonts' attribution"
[ -s "$err" ] && fail "dl07 --version wrote to standard error: $(cat "$err")"
echo "ok: dl07 --version: $(head -n 1 "$out")"

for arguments in "--bogus" "-x" "intro" "--help=yes" "--help intro" "DL07_VIDEO=none"; do
    # shellcheck disable=SC2086
    run 2 $arguments
    [ "$(wc -l < "$err")" -eq 1 ] || fail "dl07 $arguments: not one line on standard error: $(cat "$err")"
    grep -q '^dl07: ' "$err" || fail "dl07 $arguments: the line does not start with dl07: $(cat "$err")"
    [ -s "$out" ] && fail "dl07 $arguments wrote to standard output: $(head -c 200 "$out")"
    echo "ok: dl07 $arguments -> 2: $(cat "$err")"
done

# A help that cannot be written is told, not taken for shown.
env -u DISPLAY DL07_AUDIO=off timeout 10 "$dl07" --help >/dev/full 2>"$err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l < "$err")" -eq 1 ] || fail "dl07 --help >/dev/full gave $status and: $(cat "$err")"
echo "ok: dl07 --help >/dev/full -> $status: $(cat "$err")"
exit $failed
