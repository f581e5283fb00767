#!/usr/bin/env bash
# The DOS build as a user meets it: DL07.COM and the DOS test programs run in
# an emulator with no display, their results checked here. Every case runs
# on every emulator that can give it what it needs (the table is in
# CMakeLists.txt).
#
#   EMULATOR=dosbox|dosbox-x dos_tests.sh <case>
#
# The paths come from the environment (CTest sets them): DL07_COM, DL07_ELF,
# HERE_COM, HOOKED_COM, TITLE_COM, CREDITS_COM, CLOCK_COM, CHARS_COM,
# HOSTED_DL07, CAPTURE, VPC_REFERENCE, EMULATOR_CHECK, RELEASE_SCRIPT,
# RELEASE_SOURCE, LICENSE_DIR, WORK_DIR, and for DOSBox-X NODE and
# EMULATORS_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
emulator=${EMULATOR:-dosbox}
drive="$WORK_DIR/$emulator/$case_name"
if [ "$emulator" = dosbox-x ] && { [ -z "${NODE:-}" ] || [ ! -f "${EMULATORS_DIR:-}/package.json" ]; }; then
  echo "skipped: DOSBox-X needs node and the npm package emulators (scripts/setup installs it into tools/emulators)"
  exit 77
fi
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

fresh_drive() {
  rm -rf "$drive" "$drive".*
  mkdir -p "$drive"
  : > "$drive/RUN.BAT"
}

# One line of the batch file, with the CR LF that DOS expects.
batch() { printf '%s\r\n' "$*" >> "$drive/RUN.BAT"; }

# Runs a command and records in <file> whether its exit code was 0.
batch_exit_code() {
  local command=$1 file=$2 label
  label=L$(wc -l < "$drive/RUN.BAT")
  batch "$command"
  batch "IF ERRORLEVEL 1 GOTO ${label}x"
  batch "ECHO zero> $file"
  batch "GOTO ${label}y"
  batch ":${label}x"
  batch "ECHO nonzero> $file"
  batch ":${label}y"
}

# Both emulators' sessions take the same options; DOSBox-X runs at a fixed
# speed (a fast 486's), so that its emulated time is the same on any host,
# and is started again when it breaks down (see dosbox_x_session.js).
session_of() {
  local directory=$1 status=0
  shift
  if [ "$emulator" = dosbox-x ]; then
    timeout --kill-after=10 900 "$NODE" "$here/dosbox_x_session.js" --cycles 30000 --restarts 8 "$@" "$directory" ||
      status=$?
    [ ! -f "$directory.restarts" ] ||
      echo "DOSBox-X broke down $(wc -l < "$directory.restarts") time(s) in $directory and was started again"
    return "$status"
  else
    "$here/dosbox_session.sh" "$@" "$directory"
  fi
}
session() { session_of "$drive" "$@"; }
session_dir() { echo "$drive.session"; }

expect_exit_zero() {
  local file=$drive/$1 what=$2
  if [ ! -f "$file" ]; then
    fail "$what: the batch file never got past it"
  elif [ "$(tr -d '\r\n' < "$file")" != zero ]; then
    fail "$what: exit code not 0"
  fi
}

# Byte-exact comparison; shows both sides when they differ.
expect_same_bytes() {
  local got=$1 expected=$2 what=$3
  if [ ! -f "$got" ]; then
    fail "$what: $got was not written"
  elif ! cmp -s "$got" "$expected"; then
    fail "$what: $got differs from $expected"
    echo "--- got"; od -c "$got" | head -20
    echo "--- expected"; od -c "$expected" | head -20
  fi
}

# The keys line aside (keys typed during a run are meant to stay), the state
# after as before.
expect_machine_state_kept() {
  if [ ! -s "$drive/BEFORE.TXT" ] || [ ! -s "$drive/AFTER.TXT" ]; then
    fail "the machine state before and after the run was not recorded"
  elif ! diff <(tr -d '\r' < "$drive/BEFORE.TXT" | grep -v '^keys') <(tr -d '\r' < "$drive/AFTER.TXT" | grep -v '^keys'); then
    fail "the run left the machine in another state than it found it"
  fi
}

keys_left() { tr -d '\r' < "$drive/$1" | grep '^keys'; }

# The capture of the virtual PC at the clock reading CLOCK.COM left in
# CLOCK.TXT: the reference the emulator's pictures and sound are held to.
capture_at_clock() {
  local reading
  reading=$(sed 's/ /:/; s/ /:/; s/ /./' "$drive/CLOCK.TXT")
  rm -rf "$drive.capture"
  DL07_SPEAKER=raw timeout 120 "$CAPTURE" "$drive.capture" --time "$reading" --no-video > /dev/null ||
    fail "dl07-capture failed at $reading"
}

# What the emulator's own mixer allows, in ms and cents. DOSBox 0.74 mixes
# in blocks of 1024 samples (23.2 ms) and follows the sound card by
# stretching them up to 1 % (17.2 cents), or by dropping a block or waiting
# a block out: two blocks either way. DOSBox-X's samples are made in
# emulated time and handed on as made: the speaker's edges fall on the
# sample grid, a sample or so.
tune_tolerance() { if [ "$emulator" = dosbox-x ]; then echo "1.5 2"; else echo "46.4 17.3"; fi; }

case $case_name in

normal_run)
  # Exit code 0; the display, cursor shape, vectors, timer, speaker and
  # Ctrl-Break checking as they were found; and keys typed while the tune
  # plays are not read: the next program finds them in the keyboard buffer.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  cp "$CHARS_COM" "$drive/CHARS.COM"
  batch "HERE SET > BEFORE.TXT"
  batch_exit_code "DL07" EXIT.TXT
  batch "HERE > AFTER.TXT"
  batch "CHARS"
  session --frames --key 6:d,i,r
  expect_exit_zero EXIT.TXT "DL07"
  expect_machine_state_kept
  grep -q "break on" "$drive/BEFORE.TXT" || fail "Ctrl-Break checking could not be switched on for the test"
  [ "$(keys_left BEFORE.TXT)" = "keys" ] || fail "keys were waiting before DL07 started"
  [ "$(keys_left AFTER.TXT)" = "keys d i r" ] || fail "the keys typed were not all left for DOS: $(keys_left AFTER.TXT)"
  # The intro must still have been running when the keys went in: the
  # credits came later.
  typed_at=$(sed -n 's/^\([0-9]*\) ms: keys d,i,r$/\1/p' "$(session_dir)/session.log")
  credits_at=$("$EMULATOR_CHECK" hold "$(session_dir)" 0 100000 | sed -n 's/.*began at wall \([0-9]*\) ms.*/\1/p' || true)
  if [ -z "$typed_at" ] || [ -z "$credits_at" ] || [ "$typed_at" -ge "$credits_at" ]; then
    fail "the keys were not typed while the tune played (typed at ${typed_at:-never} ms, credits at ${credits_at:-never} ms)"
  fi
  ;;

exit_gives_back)
  # A program that exits with the timer, speaker and keyboard still taken
  # over leaves nothing of them behind.
  fresh_drive
  cp "$HOOKED_COM" "$drive/HOOKED.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "HOOKED" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session --seconds 60
  expect_exit_zero EXIT.TXT "HOOKED"
  expect_machine_state_kept
  ;;

redirected_output)
  # DL07 > OUT.TXT writes the very bytes the hosted program writes to a file.
  fresh_drive
  mkdir -p "$drive.host"
  (cd "$drive.host" && DL07_VIDEO=none DL07_AUDIO=off "$HOSTED_DL07" > out.txt 2> err.txt; echo $? > status) &
  hosted=$!
  cp "$DL07_COM" "$drive/DL07.COM"
  batch_exit_code "DL07 > OUT.TXT" EXIT.TXT
  session
  wait "$hosted"
  [ "$(cat "$drive.host/status")" = 0 ] || fail "the hosted dl07 ended with $(cat "$drive.host/status"): $(cat "$drive.host/err.txt")"
  expect_exit_zero EXIT.TXT "DL07 > OUT.TXT"
  expect_same_bytes "$drive/OUT.TXT" "$drive.host/out.txt" "redirected output"
  ;;

no_vga)
  # An EGA has no 256-colour mode: the title screen's texts, then the report
  # of the mode switch in show_credits, exit code 0, no prompt, the display
  # left as it was. HERE.COM, run under a name as long as DL07's, gets the
  # same environment size and so the same load segment.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "DL07 > OUT.TXT" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session --machine ega
  expect_exit_zero EXIT.TXT "DL07 > OUT.TXT on an EGA"
  expect_machine_state_kept
  report_pattern=$'\r\nIllegal function call in module DL07     at address ([0-9A-F]{4}):([0-9A-F]{4})\r\n$'
  out=$(LC_ALL=C tr -d '\0' < "$drive/OUT.TXT"; printf x)
  out=${out%x}
  signature=$'\xF9 Dusk Lantern 07 \xF9\r\n'
  if ! LC_ALL=C bash -c '[[ $1 =~ $2 ]]' _ "$out" "$report_pattern"; then
    fail "no report of the form expected at the end of OUT.TXT"; od -c "$drive/OUT.TXT" | tail -8
  else
    location=$(LC_ALL=C grep -aoE 'at address [0-9A-F]{4}:[0-9A-F]{4}' "$drive/OUT.TXT" | tail -1)
    segment=${location:11:4}
    offset=${location:16:4}
    title_part=${out%%$'\r\nIllegal function call'*}
    [[ $title_part == *"$signature" ]] || fail "the title screen's texts do not come before the report"
    [[ $title_part != *"Art By"* ]] || fail "credit lines were written although the mode switch failed"
    load_segment=$(tr -d '\r' < "$drive/BEFORE.TXT" | sed -n 's/^load segment //p')
    [ "$segment" = "$load_segment" ] || fail "reported segment $segment, but programs load at $load_segment"
    # The offset must be the return address of the call into set_screen_mode
    # made by show_credits: the instruction ending there calls it, and the
    # debug line table places it at show_credits' switch to mode 13.
    call=$(objdump -d -m i8086 --no-show-raw-insn -C "$DL07_ELF" | grep -B1 -i "^ *$(printf '%x' $((16#$offset))):" | head -1 || true)
    [[ $call == *call*set_screen_mode* ]] || fail "the instruction before offset $offset is not a call of set_screen_mode: $call"
    line=$(addr2line -i -e "$DL07_ELF" "$(printf '0x%x' $((16#$offset - 1)))" | head -1)
    source_line=$(sed -n "${line##*:}p" "${line%:*}" 2> /dev/null || true)
    [[ $line == *credits_screen.cpp:* && $source_line == *"set_screen_mode(13)"* ]] ||
      fail "offset $offset does not lie after show_credits' mode switch: $line: $source_line"
  fi
  ;;

old_dos)
  # DOS 2.0 is told it is too old; DOS 1 gets nothing at all. Both exit 0.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  batch "VER SET 2 0"
  batch_exit_code "DL07 > OUT2.TXT" EXIT2.TXT
  batch "VER SET 1 0"
  batch_exit_code "DL07 > OUT1.TXT" EXIT1.TXT
  batch "VER SET 5 0"
  session --seconds 60
  printf '\r\nRequires DOS 2.10 or later\r\n' > "$drive.expected2"
  : > "$drive.expected1"
  expect_exit_zero EXIT2.TXT "DL07 on DOS 2.0"
  expect_same_bytes "$drive/OUT2.TXT" "$drive.expected2" "DOS 2.0"
  expect_exit_zero EXIT1.TXT "DL07 on DOS 1.0"
  expect_same_bytes "$drive/OUT1.TXT" "$drive.expected1" "DOS 1.0"
  ;;

low_memory)
  # With less than the unpacker's 512 KB free (LOADFIX holds 300 KB), one
  # line and exit code 0, and nothing run.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  batch_exit_code "LOADFIX -300 DL07 > OUT.TXT" EXIT.TXT
  session --seconds 60
  printf 'DL07 needs 512 KB of free memory.\r\n' > "$drive.expected"
  expect_exit_zero EXIT.TXT "DL07 with 300 KB held"
  # LOADFIX reports its own "300 kb allocated." and "300 kb freed." around it.
  [ -f "$drive/OUT.TXT" ] && LC_ALL=C grep -av '^300 kb ' "$drive/OUT.TXT" > "$drive/DL07.TXT"
  expect_same_bytes "$drive/DL07.TXT" "$drive.expected" "low memory"
  ;;

title_matches_vpc)
  # The title screen's text memory, cell for cell, for clock readings that
  # give different art colours.
  readings=("00 00 00 00" "12 00 00 00" "23 59 59 99" "07 30 15 42")
  fresh_drive
  cp "$TITLE_COM" "$drive/TITLE.COM"
  for i in "${!readings[@]}"; do batch_exit_code "TITLE ${readings[$i]} T$i.BIN" EXIT$i.TXT; done
  session --seconds 60
  for i in "${!readings[@]}"; do
    expect_exit_zero "EXIT$i.TXT" "TITLE ${readings[$i]}"
    # shellcheck disable=SC2086
    "$VPC_REFERENCE" title ${readings[$i]} "$drive/T$i.BIN" || fail "title screen for clock ${readings[$i]}"
  done
  ;;

credits_matches_vpc)
  # The credits screen at the start of the hold: every pixel and the DAC.
  fresh_drive
  cp "$CREDITS_COM" "$drive/CREDITS.COM"
  batch_exit_code "CREDITS HOLD.BIN" EXIT.TXT
  session --seconds 60
  expect_exit_zero EXIT.TXT "CREDITS"
  "$VPC_REFERENCE" credits "$drive/HOLD.BIN" || fail "credits screen at the hold"
  ;;

ega_prompt)
  # On an EGA with the console not redirected, the report goes on the
  # screen under the title, the return prompt follows and waits for a key;
  # a key ends the run with exit code 0 and the display as it was. Keys
  # typed before the prompt's moment do not answer it, so they come at
  # two moments well after the tune.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  cp "$CHARS_COM" "$drive/CHARS.COM"
  batch "CHARS"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "DL07" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session --machine ega --frames --key 17:space --key 24:space
  expect_exit_zero EXIT.TXT "DL07 on an EGA, the prompt answered"
  expect_machine_state_kept
  "$EMULATOR_CHECK" screens "$(session_dir)" > "$drive.screens" || fail "the EGA's frames cannot be read: $(tail -1 "$drive.screens")"
  LC_ALL=C grep -aqE '^Illegal function call in module DL07     at address [0-9A-F]{4}:[0-9A-F]{4}$' "$drive.screens" ||
    fail "no frame shows the report"
  LC_ALL=C grep -aq '^Hit any key to return to system$' "$drive.screens" || fail "no frame shows the return prompt"
  LC_ALL=C grep -aB30 '^Hit any key to return to system$' "$drive.screens" | LC_ALL=C grep -aq 'Dusk Lantern 07' ||
    fail "the report and the prompt are not below the title screen"
  ;;

title_matches_capture)
  # DL07 itself, with the clock set to a reading, against a capture of the
  # virtual PC at the reading DOS then gives: the title screen cell by cell
  # (each picture read with its own font), the credits at the hold pixel for
  # pixel, the hold's two seconds, and the tune's 64 notes at their pitches
  # and on the capture's timing.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$CLOCK_COM" "$drive/CLOCK.COM"
  cp "$CHARS_COM" "$drive/CHARS.COM"
  batch "CHARS"
  batch "CLOCK 12 00 00 00 CLOCK.TXT"
  batch_exit_code "DL07" EXIT.TXT
  # Half a second more of frames: the end of the hold must be seen.
  batch "CHARS"
  session --frames --sound
  expect_exit_zero EXIT.TXT "DL07"
  capture_at_clock
  "$EMULATOR_CHECK" title "$(session_dir)" "$drive.capture/title.png" || fail "the title screen is not the capture's"
  "$EMULATOR_CHECK" credits "$(session_dir)" "$drive.capture/credits.png" || fail "the credits at the hold are not the capture's"
  # 36 ticks of 54.9 ms; the frames are sampled no finer than 0.2 s apart.
  "$EMULATOR_CHECK" hold "$(session_dir)" 1750 2250 || fail "the hold did not last its 36 ticks"
  # shellcheck disable=SC2046
  "$EMULATOR_CHECK" tune "$(session_dir)/sound.wav" "$drive.capture/dl07.wav" $(tune_tolerance) ||
    fail "the tune is not the capture's"
  ;;

key_ends_hold)
  # A key going down during the hold ends it: the fade-out follows at once.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$CHARS_COM" "$drive/CHARS.COM"
  batch_exit_code "DL07" EXIT.TXT
  batch "CHARS"
  session --frames --key rgb=ff0000+0.4:space
  expect_exit_zero EXIT.TXT "DL07"
  grep -q "keys space" "$(session_dir)/session.log" || fail "the hold was never seen, so no key was typed"
  "$EMULATOR_CHECK" hold "$(session_dir)" 300 1300 || fail "the key did not end the hold"
  ;;

without_coprocessor)
  # A 386 without a coprocessor plays the whole intro as one with it: the
  # same exit code, the same redirected bytes, the same pictures and the
  # same sound, and both the capture's.
  mkdir -p "$drive"
  for fpu in on off; do
    dir="$drive/fpu_$fpu"
    rm -rf "$dir" "$dir".*
    mkdir -p "$dir"
    cp "$DL07_COM" "$dir/DL07.COM"
    cp "$CLOCK_COM" "$dir/CLOCK.COM"
    printf 'CLOCK 12 00 00 00 CLOCK.TXT\r\nDL07\r\nIF ERRORLEVEL 1 GOTO bad\r\nECHO zero> EXIT.TXT\r\n:bad\r\nDL07 > OUT.TXT\r\n' > "$dir/RUN.BAT"
    session_of "$dir" --cpu 386 --fpu "$fpu" --frames --sound > "$dir.out" 2>&1 &
  done
  wait %1 || fail "the session with a coprocessor failed: $(cat "$drive/fpu_on.out")"
  wait %2 || fail "the session without a coprocessor failed: $(cat "$drive/fpu_off.out")"
  for fpu in on off; do
    [ "$(tr -d '\r\n' < "$drive/fpu_$fpu/EXIT.TXT" 2> /dev/null)" = zero ] || fail "DL07 with the coprocessor $fpu: exit code not 0"
  done
  if ! cmp -s "$drive/fpu_on/OUT.TXT" "$drive/fpu_off/OUT.TXT"; then
    fail "DL07 > OUT.TXT without a coprocessor differs from with one; it wrote: $(head -c 200 "$drive/fpu_off/OUT.TXT" | tr -d '\r')"
  fi
  cat "$drive/fpu_on.out" "$drive/fpu_off.out"
  "$EMULATOR_CHECK" same-run "$drive/fpu_on.session" "$drive/fpu_off.session" ||
    fail "the pictures and the sound without a coprocessor are not those with one"
  drive=$drive/fpu_off
  capture_at_clock
  "$EMULATOR_CHECK" title "$drive.session" "$drive.capture/title.png" > /dev/null || fail "without a coprocessor, the title screen is not the capture's"
  ;;

cpu_286)
  # A 286 is told in one line that DL07 needs a 386, exit code 0, nothing
  # else changed.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "DL07 > OUT.TXT" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session --cpu 286 --seconds 60
  expect_exit_zero EXIT.TXT "DL07 on a 286"
  expect_machine_state_kept
  line_ends=$(LC_ALL=C tr -cd '\n' < "$drive/OUT.TXT" | wc -c)
  first=$(head -1 "$drive/OUT.TXT")
  if [ "$line_ends" != 1 ] || [[ $first != "DL07 needs a 386"*$'\r' ]] || [ "$(tail -c 2 "$drive/OUT.TXT" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    fail "not the one line on a 286:"; od -c "$drive/OUT.TXT" | head -5
  fi
  ;;

release_archive)
  # dl07.zip as a downloader unpacks it: the four files, DL07.COM as built,
  # the description within its box, the NFO within 80 columns of code page
  # 437 with the name, the credits and the requirements.
  fresh_drive
  cmake -DCOM="$DL07_COM" -DSOURCE_DIR="$RELEASE_SOURCE" -DLICENSE_DIR="$LICENSE_DIR" -DOUT_DIR="$drive" \
        -P "$RELEASE_SCRIPT" > /dev/null
  mkdir "$drive/unzipped"
  unzip -q "$drive/dl07.zip" -d "$drive/unzipped"
  [ "$(cd "$drive/unzipped" && ls | sort | tr '\n' ' ')" = "DL07.COM DL07.NFO FILE_ID.DIZ LICENSE.TXT " ] ||
    fail "the archive holds: $(cd "$drive/unzipped" && ls | tr '\n' ' ')"
  cmp -s "$drive/unzipped/DL07.COM" "$DL07_COM" || fail "DL07.COM in the archive is not the one built"
  diz=$drive/unzipped/FILE_ID.DIZ
  nfo=$drive/unzipped/DL07.NFO
  LC_ALL=C grep -q $'[^\r\x20-\x7E]' "$diz" && fail "FILE_ID.DIZ is not plain printable ASCII"
  [ "$(wc -l < "$diz")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
  LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 45) exit 1 }' "$diz" || fail "FILE_ID.DIZ has a line over 45 characters"
  head -2 "$diz" | grep -q "Dusk Lantern 07" || fail "FILE_ID.DIZ does not name the intro in its summary"
  licence=$drive/unzipped/LICENSE.TXT
  LC_ALL=C awk '{ if ($0 !~ /\r$/) exit 1 }' "$diz" "$nfo" "$licence" || fail "a text file lacks DOS line ends"
  LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 80) exit 1 }' "$nfo" || fail "DL07.NFO is wider than 80 columns"
  iconv -f CP437 -t UTF-8 "$nfo" > "$drive/nfo.utf8" || fail "DL07.NFO is not code page 437"
  for wanted in "Dusk Lantern 07" "Art By r4zk" "Coded By NeB" "386" "coprocessor" "DOS 2.10" "VGA" "MCGA" \
                "PC speaker" "DOSBox" "MOUNT C"; do
    grep -q "$wanted" "$drive/nfo.utf8" || fail "DL07.NFO does not mention \"$wanted\""
  done
  # The archive will hold pages drawn with the fonts' glyphs: their
  # attribution goes with it, beside the project's own licence.
  for wanted in "MIT License" "VileR" "CC BY-SA 4.0" "https://creativecommons.org/licenses/by-sa/4.0/"; do
    grep -q "$wanted" "$licence" || fail "LICENSE.TXT does not mention \"$wanted\""
  done
  LC_ALL=C grep -q $'[^\r\x20-\x7E]' "$licence" && fail "LICENSE.TXT is not plain printable ASCII"
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed on $emulator; the session's files: $drive, $drive.session"
  exit 1
fi
echo "ok"
