#!/bin/bash
# dl07 refuses a setting it does not know before it starts, with one clear
# line and exit code 2; a window asked for where there is no display, or
# where DISPLAY names no X server, is a one-line failure with exit code 1.
#
#   settings_test.sh DL07
set -u
dl07=$1
failed=0
expect() {  # expect CODE PATTERN ENV...
    local code=$1 pattern=$2
    shift 2
    local err status setting
    setting=$(printf '%q ' "$@")
    setting=${setting:0:80}
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY DL07_AUDIO=off "$@" timeout 20 "$dl07" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne "$code" ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ] || ! grep -q -- "$pattern" <<<"$err" ||
       [ "${#err}" -gt 200 ] || LC_ALL=C grep -q '[^[:print:]]' <<<"$err"; then
        echo "FAIL: $setting gave exit code $status and: $(printf '%q' "${err:0:300}")"
        failed=1
    else
        echo "ok: $setting -> $code: $err"
    fi
}
expect 2 "DL07_VIDEO=sdl.*window, terminal, none" DL07_VIDEO=sdl
expect 2 "DL07_AUDIO=yes.*on, off" DL07_AUDIO=yes
expect 2 "DL07_ASPECT=16:9.*4:3, square" DL07_ASPECT=16:9
expect 2 "DL07_SCALE=smooth.*sharp, integer" DL07_SCALE=smooth
expect 2 "DL07_SPEAKER=loud.*filtered, raw" DL07_SPEAKER=loud
expect 2 "DL07_TIME=noon.*HH:MM:SS.cc" DL07_TIME=noon
expect 1 "cannot open a window: no display" DL07_VIDEO=window
# A value is shown as text, never acted on by the terminal, and never floods it.
expect 2 'DL07_VIDEO=\\x1b\[31mred is not' DL07_VIDEO=$'\e[31mred'
expect 2 "DL07_ASPECT=$(printf 'y%.0s' $(seq 40))\.\.\. (100000 bytes)" DL07_ASPECT="$(head -c 100000 /dev/zero | tr '\0' y)"
# A display number no X server holds (it would have its lock file).
for n in $(seq 97 199); do [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break; done
expect 1 "cannot open a window: the display cannot be opened (DISPLAY=:$n)" DL07_VIDEO=window DISPLAY=":$n"
exit $failed
