#!/bin/bash
# The live sound path as a user's sound card gets it, recorded by SDL's disk
# audio driver: both passes of the theme tune, each note at its pitch, on the
# tune's own time grid and as long as the tune. Standard output goes to a file
# meanwhile, so the texts must land in it as bytes.
#
#   audio_test.sh DL07 TUNE_CHECK OUTDIR
# Exit 77: this SDL has no disk audio driver.
set -u
dl07=$1 check=$2 out=$3
mkdir -p "$out"
rm -f "$out/recording.raw" "$out/stdout.bin"

# No picture is needed; the sound is paced by the wall clock all the same.
DL07_VIDEO=none DL07_TIME=00:00:00.00 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/recording.raw" \
    timeout 120 "$dl07" >"$out/stdout.bin" 2>"$out/dl07.err"
status=$?
if grep -q "no sound" "$out/dl07.err"; then
    echo "skipped: $(cat "$out/dl07.err")"
    exit 77
fi
[ "$status" -eq 0 ] || { echo "FAIL: dl07 ended with exit code $status: $(cat "$out/dl07.err")"; exit 1; }
[ -s "$out/recording.raw" ] || { echo "FAIL: nothing was recorded"; exit 1; }

timeout 60 "$check" "$out/recording.raw" >"$out/tune.txt"
heard=$?
cat "$out/tune.txt"
[ "$heard" -eq 0 ] || { echo "FAIL: see $out/tune.txt"; exit 1; }

# The signature line's name, written character by character, is in the file.
grep -aq "Dusk Lantern 07" "$out/stdout.bin" || { echo "FAIL: the texts did not reach redirected output"; exit 1; }
echo "PASS"
