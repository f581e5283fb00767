#!/usr/bin/env bash
# Runs RUN.BAT of a directory in Debian's DOSBox, the directory mounted as
# drive C:, and returns when DOSBox has exited. Whatever the batch file
# writes to C: is the session's result; the options ask for more, in the
# shape dosbox_x_session.js gives it, so that one test reads either.
#
#   dosbox_session.sh [options] <directory>
#     --machine svga_s3|ega    DOSBox machine type (svga_s3)
#     --seconds N              time allowed (120)
#     --cycles N               instructions per emulated millisecond (3000)
#     --frames                 <directory>.session/frames/NNNN.png and frames.tsv:
#                              the window on a virtual X display, shot whenever
#                              it can be (a dozen times a second), each picture
#                              kept once
#     --sound                  <directory>.session/sound.wav: DOSBox's own wave
#                              capture, started from its window (Ctrl-F6) before
#                              the batch file runs
#     --key WHEN:KEYS          type KEYS (letters, digits, space, enter, esc;
#                              comma-separated) into the window at WHEN: seconds
#                              after the start, or rgb=RRGGBB+S, S seconds after
#                              the first frame showing that colour
#
# DOSBOX_DISPLAY=<X display> shows the session on that display instead of a
# virtual one (to look at it).
#
# The sound: DOSBox 0.74's mixer mixes 44,100 samples an emulated second,
# but when it plays them to a sound device it follows the device's clock,
# stretching blocks and changing the rate it mixes at whenever the emulation
# falls behind, which on a loaded host bends the pitch by tens of cents. Its
# wave capture with no sound device (nosound) takes the samples as mixed, in
# emulated time. The capture is a key of the window, so the autoexec waits
# (PAUSE) until the capture has begun, and the key that ends the pause is
# read by PAUSE, not left for the batch file's programs.
set -euo pipefail
machine=svga_s3 allowed=120 cycles=3000 frames=0 sound=0 keys=() drive=""
while [ $# -gt 0 ]; do
  case $1 in
    --machine) machine=$2; shift ;;
    --seconds) allowed=$2; shift ;;
    --cycles) cycles=$2; shift ;;
    --frames) frames=1 ;;
    --sound) sound=1 ;;
    --key) keys+=("$2"); shift ;;
    --cpu | --fpu | --dos-version) echo "dosbox_session: DOSBox 0.74 cannot be given $1" >&2; exit 2 ;;
    -*) echo "dosbox_session: unknown option $1" >&2; exit 2 ;;
    *) drive=$1 ;;
  esac
  shift
done
[ -n "$drive" ] || { echo "dosbox_session: no directory given" >&2; exit 2; }
drive=$(cd "$drive" && pwd)
state="$drive.session"
rm -rf "$state"
mkdir -p "$state/frames"
for key in ${keys[@]+"${keys[@]}"}; do
  [[ $key =~ ^([0-9.]+|rgb=[0-9a-fA-F]{6}\+[0-9.]+):[a-z0-9,]+$ ]] ||
    { echo "dosbox_session: --key takes SECONDS:KEYS or rgb=RRGGBB+SECONDS:KEYS, not $key" >&2; exit 2; }
done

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
cycles=fixed $cycles
[mixer]
nosound=true
rate=44100
blocksize=1024

[speaker]
pcspeaker=true
[dos]
xms=true
ems=false
umb=true
[autoexec]
mount c "$drive"
c:
$([ "$sound" = 1 ] && echo pause)
call RUN.BAT
exit
CONF
[ "$sound" = 0 ] || sed -i "/^\[dosbox\]/a captures=$state/capture" "$state/dosbox.conf"

# DOSBox keeps its own settings under $HOME; a session leaves the user's alone.
export HOME="$state"
children=()
stop_children() { for pid in ${children[@]+"${children[@]}"}; do kill "$pid" 2> /dev/null || true; done; }
trap stop_children EXIT

watched=$(( frames == 1 || sound == 1 || ${#keys[@]} > 0 ))
if [ "$watched" = 1 ]; then
  for tool in xdotool import; do
    command -v "$tool" > /dev/null || { echo "dosbox_session: $tool is not installed" >&2; exit 77; }
  done
  if [ -n "${DOSBOX_DISPLAY:-}" ]; then
    export DISPLAY=$DOSBOX_DISPLAY
  else
    command -v Xvfb > /dev/null || { echo "dosbox_session: Xvfb is not installed" >&2; exit 77; }
    # shellcheck source-path=SCRIPTDIR source=../support/own_display.sh
    . "$(dirname "$0")/../support/own_display.sh"
    started=0
    start_own_display 800x600 "$state" || started=$?
    children+=("$own_display_pid")
    [ "$started" -eq 0 ] || { echo "dosbox_session: Xvfb did not start" >&2; exit 1; }
  fi
elif [ -n "${DOSBOX_DISPLAY:-}" ]; then
  export DISPLAY=$DOSBOX_DISPLAY
else
  export SDL_VIDEODRIVER=dummy
fi
export SDL_AUDIODRIVER=dummy

started=$(date +%s%N)
elapsed_ms() { echo $(( ($(date +%s%N) - started) / 1000000 )); }
timeout --kill-after=10 "$allowed" dosbox -conf "$state/dosbox.conf" -exit > "$state/dosbox.log" 2>&1 &
dosbox=$!
children+=($dosbox)

if [ "$watched" = 1 ]; then
  window=$(timeout 20 xdotool search --sync --class dosbox 2> /dev/null | head -1 || true)
  [ -n "$window" ] || { echo "dosbox_session: no DOSBox window appeared; its log: $state/dosbox.log" >&2; exit 1; }
  if [ "$sound" = 1 ]; then
    for _ in $(seq 100); do
      compgen -G "$state/capture/*.wav" > /dev/null && break
      timeout 5 xdotool windowfocus "$window" key ctrl+F6 2>> "$state/session.log" || true
      for _ in $(seq 10); do compgen -G "$state/capture/*.wav" > /dev/null && break; sleep 0.1; done
    done
    compgen -G "$state/capture/*.wav" > /dev/null ||
      { echo "dosbox_session: DOSBox did not start its wave capture; its log: $state/dosbox.log" >&2; exit 1; }
    timeout 5 xdotool windowfocus "$window" key space 2>> "$state/session.log" || true
  fi
  declare -A due=() done_keys=()
  for key in ${keys[@]+"${keys[@]}"}; do
    when=${key%%:*}
    [[ $when == rgb=* ]] || due[$key]=$(awk -v s="$when" 'BEGIN { printf "%d", s * 1000 }')
  done
  echo -e "file\twall_ms\tsound_ms\twidth\theight" > "$state/frames.tsv"
  count=0 last=""
  while kill -0 "$dosbox" 2> /dev/null; do
    now=$(elapsed_ms)
    for key in ${keys[@]+"${keys[@]}"}; do
      if [ -n "${due[$key]:-}" ] && [ -z "${done_keys[$key]:-}" ] && [ "$now" -ge "${due[$key]}" ]; then
        done_keys[$key]=1
        echo "$now ms: keys ${key#*:}" >> "$state/session.log"
        for name in $(tr , ' ' <<< "${key#*:}"); do
          case $name in enter) name=Return ;; esc) name=Escape ;; esac
          timeout 5 xdotool windowfocus "$window" key --delay 100 "$name" 2>> "$state/session.log" || true
        done
      fi
    done
    shot="$state/shot.png"
    if timeout 2 import -window "$window" -silent "png24:$shot" 2> /dev/null; then
      sum=$(md5sum < "$shot")
      if [ "$sum" != "$last" ]; then
        last=$sum
        name=$(printf '%04d.png' "$count")
        count=$((count + 1))
        size=$(timeout 10 identify -format "%w %h" "$shot" | tr ' ' '\t')
        [ "$frames" = 1 ] && { cp "$shot" "$state/frames/$name"; echo -e "$name\t$now\t-\t$size" >> "$state/frames.tsv"; }
        for key in ${keys[@]+"${keys[@]}"}; do
          when=${key%%:*}
          if [[ $when == rgb=* ]] && [ -z "${due[$key]:-}" ] &&
             timeout 10 convert "$shot" -format %c histogram:info:- | grep -qi "#${when:4:6} "; then
            wait_ms=$(awk -v s="${when#*+}" 'BEGIN { printf "%d", s * 1000 }')
            due[$key]=$((now + wait_ms))
          fi
        done
      fi
    fi
  done
  for key in ${keys[@]+"${keys[@]}"}; do
    [ -n "${done_keys[$key]:-}" ] || echo "keys ${key#*:} were never typed: their moment never came" >> "$state/session.log"
  done
  rm -f "$state/shot.png"
fi

status=0
wait "$dosbox" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "DOSBox did not finish within $allowed seconds; its log: $state/dosbox.log" >&2
  exit 1
fi
if [ "$sound" = 1 ]; then
  capture=$(compgen -G "$state/capture/*.wav" | head -1)
  timeout 60 sox "$capture" -c 1 -b 16 "$state/sound.wav" remix 1 ||
    { echo "dosbox_session: DOSBox's wave capture $capture cannot be read" >&2; exit 1; }
fi
echo "session ended after $(elapsed_ms) ms" >> "$state/session.log"
exit 0
