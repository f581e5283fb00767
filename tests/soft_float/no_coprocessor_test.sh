#!/usr/bin/env bash
# DL07.COM runs on a 386 without a maths coprocessor: no instruction of the
# program's code, nor of the unpacker in front of it, is one for the
# coprocessor (an escape D8h-DFh or a wait).
#   no_coprocessor_test.sh <program ELF> <unpacker binary>
set -euo pipefail
elf=$1
unpacker=$2
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
timeout 60 objdump -d -j .text -m i8086 --no-show-raw-insn "$elf" > "$listing"
timeout 60 objdump -D -b binary -m i8086 --no-show-raw-insn "$unpacker" >> "$listing"
# Mnemonics come after the address and a tab.
found=$(grep -E $'^ *[0-9a-f]+:\t(f[a-z0-9]*|wait)( |$)' "$listing" | grep -vE $'\tfs( |$)' || true)
if [ -n "$found" ]; then
  echo "coprocessor instructions:"
  echo "$found"
  exit 1
fi
grep -qE $'^ *[0-9a-f]+:\t' "$listing" || { echo "objdump listed no instructions"; exit 1; }
echo "ok: $(grep -cE $'^ *[0-9a-f]+:\t' "$listing") instructions, none for the coprocessor"
