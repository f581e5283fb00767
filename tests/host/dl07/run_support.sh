# Sourced by dl07's script tests: a scratch folder, the runs the test starts
# and an X display of its own, all gone at the end even when the test
# fails, and helpers for time and tools.
set -u
scratch=$(mktemp -d)
xvfb_pid="" run_pid=""
runs=()      # runs started in the background and not waited for yet
failed=0     # for tests that go on after a failure: their exit code

# kill_tree PID: the process and all it started, by their ids.
kill_tree() {
    local child
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill -KILL "$1" 2>/dev/null
}
cleanup() {
    local pid
    for pid in $run_pid "${runs[@]}"; do kill_tree "$pid"; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source-path=SCRIPTDIR source=../../support/script_tools.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/script_tools.sh"
# mark_failed: the test goes on, and fails at its end.
mark_failed() { echo "FAIL: $*"; failed=1; }

# own_display [WIDTHxHEIGHT]: an Xvfb of the test's own, its DISPLAY
# exported, its process id in xvfb_pid.
own_display() {
    # shellcheck source-path=SCRIPTDIR source=../../support/own_display.sh
    . "$(dirname "${BASH_SOURCE[0]}")/../../support/own_display.sh"
    local started=0
    start_own_display "${1:-1024x768}" "$scratch" "$scratch/xvfb.log" || started=$?
    xvfb_pid=$own_display_pid
    [ "$started" -eq 0 ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
}
