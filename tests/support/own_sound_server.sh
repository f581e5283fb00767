# A PulseAudio daemon of the script's own, playing into a null sink, for the
# scripts that listen to a run as heard: its runtime, state and home in a
# folder of the script's, so that no desktop's sound server is touched.
#   start_own_sound_server DIR SINK
# Exports what leads PulseAudio's clients (dl07 through SDL, pactl, parec)
# to it, leaves the daemon's process id in own_sound_server_pid for the
# caller to stop, and returns once it answers. Returns 1, with the reason in
# own_sound_server_error, where it did not start or answer within 10 s.
start_own_sound_server() {
    local dir=$1 sink=$2
    mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
    chmod 700 "$dir/runtime"
    export XDG_RUNTIME_DIR=$dir/runtime PULSE_RUNTIME_PATH=$dir/runtime/pulse PULSE_STATE_PATH=$dir/state \
        HOME=$dir/home
    unset PULSE_SERVER PULSE_SINK
    printf '%s\n' "load-module module-native-protocol-unix" "load-module module-null-sink sink_name=$sink rate=48000" \
        "set-default-sink $sink" >"$dir/server.pa"
    pulseaudio -n -F "$dir/server.pa" --exit-idle-time=-1 --daemonize=no --use-pid-file=no \
        --log-target=file:"$dir/pulse.log" >/dev/null 2>&1 &
    own_sound_server_pid=$!
    for _ in $(seq 100); do
        timeout 5 pactl info >/dev/null 2>&1 && return 0
        if ! kill -0 "$own_sound_server_pid" 2>/dev/null; then
            own_sound_server_error="PulseAudio did not start: $(tail -n 3 "$dir/pulse.log")"
            return 1
        fi
        sleep 0.1
    done
    own_sound_server_error="PulseAudio did not answer within 10 s"
    return 1
}
