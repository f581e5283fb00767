#!/usr/bin/env bash
# The DOS build as a user meets it: DL07.COM and the DOS test programs run in
# a headless DOSBox, their results checked here.
#
#   dos_tests.sh <case>
#
# The paths come from the environment (CTest sets them): DL07_COM, DL07_ELF,
# HERE_COM, TITLE_COM, CREDITS_COM, HOSTED_DL07, VPC_REFERENCE, WORK_DIR.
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
  # Exit code 0, and the display, vectors, timer, speaker and Ctrl-Break
  # checking as they were found.
  fresh_drive
  cp "$DL07_COM" "$drive/DL07.COM"
  cp "$HERE_COM" "$drive/HERE.COM"
  batch "HERE > BEFORE.TXT"
  batch_exit_code "DL07" EXIT.TXT
  batch "HERE > AFTER.TXT"
  session svga_s3
  expect_exit_zero EXIT.TXT "DL07"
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
