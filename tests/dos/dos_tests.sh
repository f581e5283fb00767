#!/usr/bin/env bash
# The DOS build as a user meets it: DL07.COM and the DOS test programs run in
# a headless DOSBox, their results checked here.
#
#   dos_tests.sh <case>
#
# The paths come from the environment (CTest sets them): DL07_COM, DL07_ELF,
# HERE_COM, HOOKED_COM, TITLE_COM, CREDITS_COM, HOSTED_DL07, VPC_REFERENCE, RELEASE_SCRIPT,
# RELEASE_SOURCE, LICENSE_DIR, WORK_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case_name=$1
drive="$WORK_DIR/$case_name"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

fresh_drive() {
  rm -rf "$drive" "$drive.dosbox"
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

session() { "$here/dosbox_session.sh" "$1" "$drive" "${2:-120}"; }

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

expect_machine_state_kept() {
  if [ ! -s "$drive/BEFORE.TXT" ] || [ ! -s "$drive/AFTER.TXT" ]; then
    fail "the machine state before and after the run was not recorded"
  elif ! diff <(tr -d '\r' < "$drive/BEFORE.TXT") <(tr -d '\r' < "$drive/AFTER.TXT"); then
    fail "the run left the machine in another state than it found it"
  fi
}

case $case_name in

normal_run)
  # Exit code 0, and the display, cursor shape, vectors, timer, speaker and
  # Ctrl-Break checking as they were found.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE SET > BEFORE.TXT"
  batch_exit_code "DL07" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session svga_s3
  expect_exit_zero EXIT.TXT "DL07"
  expect_machine_state_kept
  grep -q "break on" "$drive/BEFORE.TXT" || fail "Ctrl-Break checking could not be switched on for the test"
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
  session svga_s3 60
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
  session svga_s3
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
  session ega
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
  session svga_s3 60
  printf '\r\nRequires DOS 2.10 or later\r\n' > "$drive.expected2"
  : > "$drive.expected1"
  expect_exit_zero EXIT2.TXT "DL07 on DOS 2.0"
  expect_same_bytes "$drive/OUT2.TXT" "$drive.expected2" "DOS 2.0"
  expect_exit_zero EXIT1.TXT "DL07 on DOS 1.0"
  expect_same_bytes "$drive/OUT1.TXT" "$drive.expected1" "DOS 1.0"
  ;;

low_memory)
  # With less than the unpacker's 64 KB segment free (LOADFIX holds 580 KB of
  # DOSBox's 632), one line and exit code 0, and nothing run.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  batch_exit_code "LOADFIX -580 DL07 > OUT.TXT" EXIT.TXT
  session svga_s3 60
  printf 'DL07 needs 64 KB of free memory.\r\n' > "$drive.expected"
  expect_exit_zero EXIT.TXT "DL07 with 580 KB held"
  # LOADFIX reports its own "580 kb allocated." and "580 kb freed." around it.
  [ -f "$drive/OUT.TXT" ] && LC_ALL=C grep -av '^580 kb ' "$drive/OUT.TXT" > "$drive/DL07.TXT"
  expect_same_bytes "$drive/DL07.TXT" "$drive.expected" "low memory"
  ;;

title_matches_vpc)
  # The title screen's text memory, cell for cell, for clock readings that
  # give different art colours.
  readings=("00 00 00 00" "12 00 00 00" "23 59 59 99" "07 30 15 42")
  fresh_drive
  cp "$TITLE_COM" "$drive/TITLE.COM"
  for i in "${!readings[@]}"; do batch_exit_code "TITLE ${readings[$i]} T$i.BIN" EXIT$i.TXT; done
  session svga_s3 60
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
  session svga_s3 60
  expect_exit_zero EXIT.TXT "CREDITS"
  "$VPC_REFERENCE" credits "$drive/HOLD.BIN" || fail "credits screen at the hold"
  ;;

typed_keys)
  # Keys typed while the intro runs are not read: the next program finds
  # them in the keyboard buffer. Typed into a real DOSBox window on a
  # virtual X display, some seconds into the tune.
  for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
  done
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "DL07" EXIT.TXT
  batch "HERE > AFTER.TXT"
  Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5> "$drive.display" 2> /dev/null &
  xvfb=$!
  trap 'kill $xvfb 2> /dev/null || true' EXIT
  for _ in $(seq 50); do [ -s "$drive.display" ] && break; sleep 0.1; done
  display=:$(cat "$drive.display")
  DOSBOX_DISPLAY=$display session svga_s3 &
  dosbox_session=$!
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --class dosbox | head -1 || true)
  [ -n "$window" ] || fail "no DOSBox window appeared"
  sleep 4
  DISPLAY=$display xdotool windowfocus "$window" type --delay 100 "dir" || fail "xdotool could not type"
  typed_at=$(date +%s)
  wait "$dosbox_session"
  expect_exit_zero EXIT.TXT "DL07"
  [ "$(tr -d '\r' < "$drive/BEFORE.TXT" | grep '^keys')" = "keys" ] || fail "keys were waiting before DL07 started"
  [ "$(tr -d '\r' < "$drive/AFTER.TXT" | grep '^keys')" = "keys d i r" ] ||
    fail "the keys typed were not all left for DOS: $(grep '^keys' "$drive/AFTER.TXT")"
  # The intro must still have been running when the keys went in: its tune
  # and credits take several seconds more.
  [ $(($(stat -c %Y "$drive/AFTER.TXT") - typed_at)) -ge 4 ] || fail "the keys were typed after DL07 had ended"
  ;;

release_archive)
  # dl07.zip as a downloader unpacks it: the five files, DL07.COM and the web
  # page as built, the description within its box, the NFO within 80
  # columns of code page 437 with the name, the credits and the requirements.
  fresh_drive
  cmake -DCOM="$DL07_COM" -DPAGE="$DL07_PAGE" -DSOURCE_DIR="$RELEASE_SOURCE" -DLICENSE_DIR="$LICENSE_DIR" \
        -DOUT_DIR="$drive" -P "$RELEASE_SCRIPT" > /dev/null
  mkdir "$drive/unzipped"
  unzip -q "$drive/dl07.zip" -d "$drive/unzipped"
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
  echo "$failures check(s) failed; DOSBox's log: $drive.dosbox/dosbox.log"
  exit 1
fi
echo "ok"
