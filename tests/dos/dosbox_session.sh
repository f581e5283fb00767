#!/usr/bin/env bash
# Runs RUN.BAT of a directory in a headless DOSBox, the directory mounted as
# drive C:, and returns when DOSBox has exited. Whatever the batch file
# writes to C: is the session's result.
#
#   dosbox_session.sh <machine> <directory> [seconds allowed]
#
# <machine> is a DOSBox machine type: svga_s3 for a VGA PC, ega for one
# without the 256-colour mode. DOSBOX_DISPLAY=<X display> shows the session
# in a window on that display instead (to look at it or take a screenshot).
set -euo pipefail
machine=$1
drive=$(cd "$2" && pwd)
allowed=${3:-120}
state="$drive.dosbox"
rm -rf "$state"
mkdir -p "$state"

cat > "$state/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=$machine
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=true
[dos]
xms=true
ems=false
umb=true
[autoexec]
mount c "$drive"
c:
call RUN.BAT
exit
CONF

if [ -n "${DOSBOX_DISPLAY:-}" ]; then
  export DISPLAY=$DOSBOX_DISPLAY
else
  export SDL_VIDEODRIVER=dummy
fi
export SDL_AUDIODRIVER=dummy
# DOSBox keeps its own settings under $HOME; a session leaves the user's alone.
export HOME="$state"
status=0
timeout --kill-after=10 "$allowed" dosbox -conf "$state/dosbox.conf" -exit > "$state/dosbox.log" 2>&1 || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "DOSBox did not finish within $allowed seconds; its log:" >&2
  cat "$state/dosbox.log" >&2
  exit 1
fi
exit 0
