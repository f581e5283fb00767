#!/usr/bin/env bash
# The DOS build as a user meets it: DL07.COM and the DOS test programs run in
# an emulator with no display, their results checked here. A session is one
# run of the emulator over a batch file; a case checks what one or more
# sessions handed back, so that one run of the intro feeds several cases.
# Every case runs on every emulator that can give its sessions what they
# need (the tables are in CMakeLists.txt; CTest runs each session before
# the cases that read it).
#
#   EMULATOR=dosbox|dosbox-x dos_tests.sh session <session>
#   EMULATOR=dosbox|dosbox-x dos_tests.sh <case>
#
# The paths come from the environment (CTest sets them): DL07_COM, DL07_ELF,
# HERE_COM, HOOKED_COM, TITLE_COM, CREDITS_COM, CLOCK_COM, CHARS_COM,
# TOFILE_COM, HOSTED_DL07, CAPTURE, VPC_REFERENCE, EMULATOR_CHECK,
# THEME_FIGURES, RELEASE_SCRIPT, RELEASE_SOURCE, DL07_PAGE, LICENSE_DIR,
# WORK_DIR, and for DOSBox-X NODE and EMULATORS_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
emulator=${EMULATOR:-dosbox}
area=$WORK_DIR/$emulator
if [ "$1" = session ]; then
  session_name=$2 case_name=""
else
  session_name="" case_name=$1
fi
if [ "$emulator" = dosbox-x ] && { [ -z "${NODE:-}" ] || [ ! -f "${EMULATORS_DIR:-}/package.json" ]; }; then
  echo "skipped: DOSBox-X needs node and the npm package emulators (scripts/setup installs it into tools/emulators)"
  exit 77
fi
failures=0 drive="" hosted="" with=""

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- Sessions ---------------------------------------------------------------

# Drive C: of a session, with every program the tests run on it.
fresh_drive() {
  drive=$area/$1
  rm -rf "$drive" "$drive".*
  mkdir -p "$drive"
  : > "$drive/RUN.BAT"
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  cp "$HOOKED_COM" "$drive/HOOKED.COM"
  cp "$TITLE_COM" "$drive/TITLE.COM"
  cp "$CREDITS_COM" "$drive/CREDITS.COM"
  cp "$CLOCK_COM" "$drive/CLOCK.COM"
  cp "$CHARS_COM" "$drive/CHARS.COM"
  cp "$TOFILE_COM" "$drive/TOFILE.COM"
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

# The command line that runs PROGRAM [ARGUMENTS] with its output in FILE:
# the shell's redirection, but TOFILE.COM on DOSBox-X (see to_file.S).
to_file() {
  local file=$1 program=$2
  shift 2
  if [ "$emulator" = dosbox-x ]; then
    echo "TOFILE $file $program.COM${*:+ $*}"
  else
    echo "$program${*:+ $*} > $file"
  fi
}

# Runs RUN.BAT of the drive in the emulator. Both run at one fixed speed,
# so that a program takes as many emulated milliseconds on any host: 3000
# instructions a millisecond (DOSBox's own default, about a 386SX's). Both
# also keep their emulated time on the wall clock, and DOSBox-X leaves
# instructions out when the host does not give it the processor in time
# (the emulated PC then falls behind its own timer: the tune's last note
# outlasts its end, stray clicks follow). So the speed is one a busy host
# keeps up with, a session asks for a higher priority where it may (as
# root; DOSBox-X the lowest real-time priority, which leaves the kernel its
# share of each second for everything else), CTest runs no more sessions at
# once than the machine has pairs of cores, and DOSBox-X, which draws its
# frames in its own thread, draws one in three: 23 a second, enough for
# every picture a case reads. What each of these weighed when it was
# chosen: tests/dos/README.md, "Busy hosts". DOSBox-X is started again once
# if it breaks down (see dosbox_x_session.js), which the session's test
# then says.
run_session() {
  local status=0 priority=()
  [ "$(nice -n -10 nice 2> /dev/null)" = "$(($(nice) - 10))" ] && priority=(nice -n -10)
  if [ "$emulator" = dosbox-x ]; then
    ! chrt --rr 1 true 2> /dev/null || priority=(chrt --rr 1)
    timeout --kill-after=10 600 "${priority[@]}" "$NODE" "$here/dosbox_x_session.js" --cycles 3000 --frameskip 2 --restarts 1 "$@" "$drive" ||
      status=$?
    [ ! -f "$drive.restarts" ] ||
      echo "DOSBox-X broke down and was started again: $(cat "$drive.restarts")"
  else
    "${priority[@]}" "$here/dosbox_session.sh" --cycles 3000 "$@" "$drive" || status=$?
  fi
  if [ "$status" -eq 77 ]; then
    echo "skipped: the emulator cannot give this session what it needs" | tee "$drive.skipped"
    exit 77
  fi
  [ "$status" -eq 0 ] || { echo "FAIL: the session did not end; see $drive.session/session.log"; exit 1; }
  echo "the session ended; its files: $drive, $drive.session"
  : > "$drive.ended"
}

# The cases' sessions, each named by what it runs.
run_named_session() {
  case $1 in

  intro)
    # DL07 as a user runs it, the clock fixed at a reading, keys typed
    # while the tune plays; the machine state around it; the emulator's font.
    fresh_drive intro
    batch "CLOCK 12 00 00 00 CLOCK.TXT"
    batch "$(to_file BEFORE.TXT HERE SET)"
    batch_exit_code "DL07" EXIT.TXT
    batch "$(to_file AFTER.TXT HERE)"
    batch "CHARS"
    run_session --frames --sound --key 6:d,i,r
    ;;

  hold_key)
    # DL07 with a key 0.4 s into the hold; then once more with its output
    # in a file.
    fresh_drive hold_key
    batch_exit_code "DL07" EXIT.TXT
    batch_exit_code "$(to_file OUT.TXT DL07)" EXITOUT.TXT
    run_session --frames --key rgb=ff0000+0.4:space
    ;;

  ega_prompt)
    # DL07 on an EGA, its output on the screen, keys at two moments well
    # after the tune (keys typed before the prompt's moment do not answer it).
    fresh_drive ega_prompt
    batch "CHARS"
    batch "$(to_file BEFORE.TXT HERE)"
    batch_exit_code "DL07" EXIT.TXT
    batch "$(to_file AFTER.TXT HERE)"
    run_session --machine ega --frames --key 17:space --key 24:space
    ;;

  ega_to_file)
    # DL07 on an EGA with its output in a file; HERE.COM, run under a name
    # as long as DL07's and the same way, gets the same environment size and
    # so the same load segment.
    fresh_drive ega_to_file
    batch "$(to_file BEFORE.TXT HERE)"
    batch_exit_code "$(to_file OUT.TXT DL07)" EXIT.TXT
    batch "$(to_file AFTER.TXT HERE)"
    run_session --machine ega
    ;;

  small_programs)
    # The short runs: the test programs' dumps for the virtual PC, DL07 on
    # old DOS versions and short of memory, and last a program that leaves
    # the timer, speaker and keyboard taken over.
    fresh_drive small_programs
    readings=("00 00 00 00" "12 00 00 00" "23 59 59 99" "07 30 15 42")
    for i in "${!readings[@]}"; do batch_exit_code "TITLE ${readings[$i]} T$i.BIN" "TITLE$i.TXT"; done
    batch_exit_code "CREDITS HOLD.BIN" CREDITS.TXT
    batch "VER SET 2 0"
    batch_exit_code "$(to_file OUT2.TXT DL07)" DOS2.TXT
    batch "VER SET 1 0"
    batch_exit_code "$(to_file OUT1.TXT DL07)" DOS1.TXT
    batch "VER SET 5 0"
    batch_exit_code "LOADFIX -580 $(to_file LOW.TXT DL07)" LOW_EXIT.TXT
    batch "$(to_file BEFORE.TXT HERE)"
    batch_exit_code "HOOKED" HOOKED.TXT
    batch "$(to_file AFTER.TXT HERE)"
    run_session --seconds 60
    ;;

  no_coprocessor)
    # The intro on a 386 without a coprocessor: on the screen, then with
    # its output in a file.
    fresh_drive no_coprocessor
    batch "CLOCK 12 00 00 00 CLOCK.TXT"
    batch_exit_code "DL07" EXIT.TXT
    batch_exit_code "$(to_file OUT.TXT DL07)" EXITOUT.TXT
    batch "CHARS"
    run_session --cpu 386 --fpu off --frames --sound
    ;;

  cpu_8086 | cpu_286)
    # DL07 on a processor older than a 386.
    fresh_drive "$1"
    batch_exit_code "$(to_file OUT.TXT DL07)" EXIT.TXT
    run_session --cpu "${1#cpu_}" --seconds 60
    ;;

  hosted_output)
    # What the Linux program writes when its output is a file: the reference
    # for DL07's redirected output on every emulator.
    drive=$WORK_DIR/hosted_output
    rm -rf "$drive" "$drive".*
    mkdir -p "$drive"
    status=0
    (cd "$drive" && DL07_VIDEO=none DL07_AUDIO=off timeout 120 "$HOSTED_DL07" > out.txt 2> err.txt) || status=$?
    [ "$status" = 0 ] || { echo "FAIL: the hosted dl07 ended with $status: $(cat "$drive/err.txt")"; exit 1; }
    : > "$drive.ended"
    ;;

  *)
    echo "unknown session $1" >&2
    exit 2
    ;;
  esac
}

if [ -n "$session_name" ]; then
  run_named_session "$session_name"
  exit 0
fi

# --- Checks -----------------------------------------------------------------

# session_drive SESSION VARIABLE: the drive of a session that ran before
# this case (CTest's fixtures see to the order) into VARIABLE; a session the
# emulator could not give skips the case.
session_drive() {
  local at=$area/$1
  [ "$1" != hosted_output ] || at=$WORK_DIR/hosted_output
  if [ -f "$at.skipped" ]; then
    echo "skipped: its session $1 was: $(cat "$at.skipped")"
    exit 77
  fi
  [ -f "$at.ended" ] || { echo "FAIL: the session $1 has not run (its test failed or was left out)"; exit 1; }
  printf -v "$2" '%s' "$at"
}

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
  local before=$drive/BEFORE.TXT after=$drive/AFTER.TXT
  if [ ! -s "$before" ] || [ ! -s "$after" ]; then
    fail "the machine state before and after the run was not recorded"
  elif ! diff <(tr -d '\r' < "$before" | grep -v '^keys') <(tr -d '\r' < "$after" | grep -v '^keys'); then
    fail "the run left the machine in another state than it found it"
  fi
}

keys_left() { tr -d '\r' < "$drive/$1" | grep '^keys'; }

# The capture of the virtual PC at the clock reading DOS gave DL07 (CLOCK.COM
# fixed it and wrote it to CLOCK.TXT): the reference the emulator's pictures
# and sound are held to.
capture_at_clock() {
  local reading
  [ "$(cat "$drive/CLOCK.TXT" 2> /dev/null)" = "12 00 00 00" ] ||
    fail "DOS did not read the clock CLOCK.COM fixed: $(cat "$drive/CLOCK.TXT" 2> /dev/null || echo nothing)"
  reading=$(sed 's/ /:/; s/ /:/; s/ /./' "$drive/CLOCK.TXT")
  rm -rf "$drive.capture"
  DL07_SPEAKER=raw timeout 120 "$CAPTURE" "$drive.capture" --time "$reading" --no-video > /dev/null ||
    fail "dl07-capture failed at $reading"
}

# What the emulator's own mixer allows, in ms and cents, and for the tune's
# first and last edge. Both emulators' recordings are made in emulated time
# (DOSBox-X's samples as its mixer makes them, DOSBox 0.74's wave capture
# with no sound device): an edge falls on the sample grid, a sample (0.02
# ms) or so off, and the check prints the worst edge and pitch it finds
# against these. Where the tune takes the speaker over,
# an emulated 8254 first finishes with the count it had (65536): DOSBox-X
# the half period it is in (up to 27.5 ms), DOSBox 0.74 up to the whole
# period (54.9 ms; seen 29 ms late). DOSBox-X held back by a busy host
# leaves instructions out (see run_session) and was heard to make stray
# bursts after the tune, up to 48 ms long when it was measured (December
# 2026): DOSBox-X may make bursts
# shorter than half a note of the theme (the tune model's figure), which the
# check leaves out and says; a note cut that short is still missed. DOSBox
# 0.74's capture may have none.
half_note_ms() { timeout 60 "$THEME_FIGURES" shortest_note_ms | awk '{ printf "%.1f", $1 / 2 }'; }
tune_tolerance() { if [ "$emulator" = dosbox-x ]; then echo "1.5 2 27.5 $(half_note_ms)"; else echo "1.5 2 54.9 0"; fi; }

# DL07's one line on a processor older than a 386, exit code 0.
expect_processor_refused() {
  session_drive "$1" drive
  expect_exit_zero EXIT.TXT "DL07 on the ${1#cpu_}"
  printf 'DL07 needs a 386 or later.\r\n' > "$drive.expected"
  expect_same_bytes "$drive/OUT.TXT" "$drive.expected" "DL07's output on the ${1#cpu_}"
}

case $case_name in

normal_run)
  # Exit code 0; the display, cursor shape, vectors, timer, speaker and
  # Ctrl-Break checking as they were found; and keys typed while the tune
  # plays are not read: the next program finds them in the keyboard buffer.
  session_drive intro drive
  expect_exit_zero EXIT.TXT "DL07"
  expect_machine_state_kept
  grep -q "break on" "$drive/BEFORE.TXT" || fail "Ctrl-Break checking could not be switched on for the test"
  [ "$(keys_left BEFORE.TXT)" = "keys" ] || fail "keys were waiting before DL07 started"
  [ "$(keys_left AFTER.TXT)" = "keys d i r" ] || fail "the keys typed were not all left for DOS: $(keys_left AFTER.TXT)"
  # The intro must still have been running when the keys went in: the
  # credits came later.
  typed_at=$(sed -n 's/^\([0-9]*\) ms: keys d,i,r.*$/\1/p' "$drive.session/session.log")
  credits_at=$(timeout 120 "$EMULATOR_CHECK" hold "$drive.session" 0 100000 | sed -n 's/.*began at wall \([0-9]*\) ms.*/\1/p' || true)
  if [ -z "$typed_at" ] || [ -z "$credits_at" ] || [ "$typed_at" -ge "$credits_at" ]; then
    fail "the keys were not typed while the tune played (typed at ${typed_at:-never} ms, credits at ${credits_at:-never} ms)"
  fi
  ;;

title_matches_capture)
  # DL07 itself, with the clock fixed at a reading, against a capture of the
  # virtual PC at that reading: the title screen cell by cell (each picture
  # read with its own font), the credits at the hold pixel for pixel, the
  # hold's two seconds, and the tune's 64 notes at their pitches and on the
  # capture's timing.
  session_drive intro drive
  expect_exit_zero EXIT.TXT "DL07"
  capture_at_clock
  timeout 120 "$EMULATOR_CHECK" title "$drive.session" "$drive.capture/title.png" || fail "the title screen is not the capture's"
  timeout 120 "$EMULATOR_CHECK" credits "$drive.session" "$drive.capture/credits.png" || fail "the credits at the hold are not the capture's"
  # 36 ticks of 54.9 ms; DOSBox 0.74's frames are sampled no finer than 0.2 s apart.
  timeout 120 "$EMULATOR_CHECK" hold "$drive.session" 1750 2250 || fail "the hold did not last its 36 ticks"
  # shellcheck disable=SC2046
  timeout 120 "$EMULATOR_CHECK" tune "$drive.session/sound.wav" "$drive.capture/dl07.wav" $(tune_tolerance) ||
    fail "the tune is not the capture's"
  ;;

key_ends_hold)
  # A key going down during the hold ends it: the fade-out follows at once.
  session_drive hold_key drive
  expect_exit_zero EXIT.TXT "DL07"
  grep -q "keys space" "$drive.session/session.log" || fail "the hold was never seen, so no key was typed"
  timeout 120 "$EMULATOR_CHECK" hold "$drive.session" 300 1300 || fail "the key did not end the hold"
  ;;

redirected_output)
  # DL07 with its output in a file writes the very bytes the hosted program
  # writes to a file.
  session_drive hosted_output hosted
  session_drive hold_key drive
  expect_exit_zero EXITOUT.TXT "DL07 with its output in a file"
  expect_same_bytes "$drive/OUT.TXT" "$hosted/out.txt" "redirected output"
  ;;

no_vga)
  # An EGA has no 256-colour mode: the title screen's texts, then the report
  # of the mode switch in show_credits, exit code 0, no prompt, the display
  # left as it was.
  session_drive ega_to_file drive
  expect_exit_zero EXIT.TXT "DL07 with its output in a file on an EGA"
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
    call=$(timeout 60 objdump -d -m i8086 --no-show-raw-insn -C "$DL07_ELF" | grep -B1 -i "^ *$(printf '%x' $((16#$offset))):" | head -1 || true)
    [[ $call == *call*set_screen_mode* ]] || fail "the instruction before offset $offset is not a call of set_screen_mode: $call"
    line=$(timeout 60 addr2line -i -e "$DL07_ELF" "$(printf '0x%x' $((16#$offset - 1)))" | head -1)
    source_line=$(sed -n "${line##*:}p" "${line%:*}" 2> /dev/null || true)
    [[ $line == *credits_screen.cpp:* && $source_line == *"set_screen_mode(13)"* ]] ||
      fail "offset $offset does not lie after show_credits' mode switch: $line: $source_line"
  fi
  ;;

ega_prompt)
  # On an EGA with the console not redirected, the report goes on the
  # screen under the title, the return prompt follows and waits for a key;
  # a key ends the run with exit code 0 and the display as it was.
  session_drive ega_prompt drive
  expect_exit_zero EXIT.TXT "DL07 on an EGA, the prompt answered"
  expect_machine_state_kept
  timeout 120 "$EMULATOR_CHECK" screens "$drive.session" > "$drive.screens" || fail "the EGA's frames cannot be read: $(tail -1 "$drive.screens")"
  LC_ALL=C grep -aqE '^Illegal function call in module DL07     at address [0-9A-F]{4}:[0-9A-F]{4}$' "$drive.screens" ||
    fail "no frame shows the report"
  LC_ALL=C grep -aq '^Hit any key to return to system$' "$drive.screens" || fail "no frame shows the return prompt"
  LC_ALL=C grep -aB30 '^Hit any key to return to system$' "$drive.screens" | LC_ALL=C grep -aq 'Dusk Lantern 07' ||
    fail "the report and the prompt are not below the title screen"
  ;;

old_dos)
  # DOS 2.0 is told it is too old; DOS 1 gets nothing at all. Both exit 0.
  session_drive small_programs drive
  printf '\r\nRequires DOS 2.10 or later\r\n' > "$drive.expected2"
  : > "$drive.expected1"
  expect_exit_zero DOS2.TXT "DL07 on DOS 2.0"
  expect_same_bytes "$drive/OUT2.TXT" "$drive.expected2" "DOS 2.0"
  expect_exit_zero DOS1.TXT "DL07 on DOS 1.0"
  expect_same_bytes "$drive/OUT1.TXT" "$drive.expected1" "DOS 1.0"
  ;;

low_memory)
  # With less than the unpacker's 64 KB segment free (LOADFIX holds 580 KB of
  # DOSBox's 632), one line and exit code 0, and nothing run.
  session_drive small_programs drive
  printf 'DL07 needs 64 KB of free memory.\r\n' > "$drive.expected_low"
  expect_exit_zero LOW_EXIT.TXT "DL07 with 580 KB held"
  # DOSBox's shell puts LOADFIX's own "580 kb allocated." and "580 kb
  # freed." around it.
  [ ! -f "$drive/LOW.TXT" ] || LC_ALL=C grep -av '^580 kb ' "$drive/LOW.TXT" > "$drive/LOW_DL07.TXT" || true
  expect_same_bytes "$drive/LOW_DL07.TXT" "$drive.expected_low" "low memory"
  ;;

title_matches_vpc)
  # The title screen's text memory, cell for cell, for clock readings that
  # give different art colours.
  session_drive small_programs drive
  readings=("00 00 00 00" "12 00 00 00" "23 59 59 99" "07 30 15 42")
  for i in "${!readings[@]}"; do
    expect_exit_zero "TITLE$i.TXT" "TITLE ${readings[$i]}"
    # shellcheck disable=SC2086
    timeout 60 "$VPC_REFERENCE" title ${readings[$i]} "$drive/T$i.BIN" || fail "title screen for clock ${readings[$i]}"
  done
  ;;

credits_matches_vpc)
  # The credits screen at the start of the hold: every pixel and the DAC.
  session_drive small_programs drive
  expect_exit_zero CREDITS.TXT "CREDITS"
  timeout 60 "$VPC_REFERENCE" credits "$drive/HOLD.BIN" || fail "credits screen at the hold"
  ;;

exit_gives_back)
  # A program that exits with the timer, speaker and keyboard still taken
  # over leaves nothing of them behind.
  session_drive small_programs drive
  expect_exit_zero HOOKED.TXT "HOOKED"
  expect_machine_state_kept
  ;;

without_coprocessor)
  # A 386 without a coprocessor plays the whole intro as one with it: the
  # same exit code, the same redirected bytes, the same pictures and the
  # same sound, and all of them the capture's.
  session_drive hosted_output hosted
  session_drive intro with
  session_drive no_coprocessor drive
  expect_exit_zero EXIT.TXT "DL07 without a coprocessor"
  expect_exit_zero EXITOUT.TXT "DL07 without a coprocessor, its output in a file"
  expect_same_bytes "$drive/OUT.TXT" "$hosted/out.txt" "redirected output without a coprocessor"
  timeout 120 "$EMULATOR_CHECK" same-run "$with.session" "$drive.session" ||
    fail "the pictures and the sound without a coprocessor are not those with one"
  capture_at_clock
  timeout 120 "$EMULATOR_CHECK" title "$drive.session" "$drive.capture/title.png" > /dev/null ||
    fail "without a coprocessor, the title screen is not the capture's"
  # shellcheck disable=SC2046
  timeout 120 "$EMULATOR_CHECK" tune "$drive.session/sound.wav" "$drive.capture/dl07.wav" $(tune_tolerance) ||
    fail "without a coprocessor, the tune is not the capture's"
  ;;

cpu_286)
  # A 286 is told in one line that DL07 needs a 386, exit code 0.
  expect_processor_refused cpu_286
  ;;

cpu_8086)
  # So is an 8086: the check runs in the unpacker's 8086 code.
  expect_processor_refused cpu_8086
  ;;

release_archive)
  # dl07.zip as a downloader unpacks it: the five files, DL07.COM and the web
  # page as built, the description within its box, the NFO within 80
  # columns of code page 437 with the name, the credits and the requirements.
  drive=$WORK_DIR/release_archive
  rm -rf "$drive"
  mkdir -p "$drive"
  timeout 120 cmake -DCOM="$DL07_COM" -DPAGE="$DL07_PAGE" -DSOURCE_DIR="$RELEASE_SOURCE" -DLICENSE_DIR="$LICENSE_DIR" \
        -DOUT_DIR="$drive" -P "$RELEASE_SCRIPT" > /dev/null
  mkdir "$drive/unzipped"
  timeout 60 unzip -q "$drive/dl07.zip" -d "$drive/unzipped"
  [ "$(cd "$drive/unzipped" && LC_ALL=C ls | sort | tr '\n' ' ')" = "DL07.COM DL07.NFO FILE_ID.DIZ LICENSE.TXT dl07.html " ] ||
    fail "the archive holds: $(cd "$drive/unzipped" && ls | tr '\n' ' ')"
  cmp -s "$drive/unzipped/DL07.COM" "$DL07_COM" || fail "DL07.COM in the archive is not the one built"
  cmp -s "$drive/unzipped/dl07.html" "$DL07_PAGE" || fail "dl07.html in the archive is not the one built"
  diz=$drive/unzipped/FILE_ID.DIZ
  nfo=$drive/unzipped/DL07.NFO
  LC_ALL=C grep -q $'[^\r\x20-\x7E]' "$diz" && fail "FILE_ID.DIZ is not plain printable ASCII"
  [ "$(wc -l < "$diz")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
  LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 45) exit 1 }' "$diz" || fail "FILE_ID.DIZ has a line over 45 characters"
  head -2 "$diz" | grep -q "Dusk Lantern 07" || fail "FILE_ID.DIZ does not name the intro in its summary"
  licence=$drive/unzipped/LICENSE.TXT
  LC_ALL=C awk '{ if ($0 !~ /\r$/) exit 1 }' "$diz" "$nfo" "$licence" || fail "a text file lacks DOS line ends"
  LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 80) exit 1 }' "$nfo" || fail "DL07.NFO is wider than 80 columns"
  timeout 60 iconv -f CP437 -t UTF-8 "$nfo" > "$drive/nfo.utf8" || fail "DL07.NFO is not code page 437"
  for wanted in "Dusk Lantern 07" "Art By r4zk" "Coded By NeB" "386" "coprocessor" "DOS 2.10" "VGA" \
                "PC speaker" "DOSBox" "MOUNT C"; do
    grep -q "$wanted" "$drive/nfo.utf8" || fail "DL07.NFO does not mention \"$wanted\""
  done
  # DL07 refuses anything older than a 386, and the machines that had MCGA
  # alone all had an 8086 or a 286: the texts ask for the VGA.
  ! grep -q "MCGA" "$drive/nfo.utf8" || fail "DL07.NFO names MCGA, which no machine DL07 runs on had"
  ! grep -q "MCGA" "$diz" || fail "FILE_ID.DIZ names MCGA, which no machine DL07 runs on had"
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
  echo "$failures check(s) failed on $emulator; the session's files: ${drive:-none}"
  exit 1
fi
echo "ok"
