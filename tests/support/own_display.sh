# A virtual X display of the test's own, for the scripts that drive a window.
#   start_own_display WIDTHxHEIGHT DIR [LOG]
# Starts Xvfb on a free display number (it says which through -displayfd,
# into DIR/display), waits for it, exports DISPLAY and leaves the server's
# process id in own_display_pid for the caller to stop. Returns 1 if it did
# not start within 10 s. -noreset: by default Xvfb starts afresh whenever
# its last client has gone, and a run connecting in that moment is refused.
start_own_display() {
    local size=$1 dir=$2 log=${3:-/dev/null}
    rm -f "$dir/display"
    Xvfb -displayfd 5 -noreset -screen 0 "${size}x24" -nolisten tcp 5>"$dir/display" 2>"$log" &
    own_display_pid=$!
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || return 1
    export DISPLAY=":$(head -n1 "$dir/display")"
}
