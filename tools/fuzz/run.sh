#!/usr/bin/env bash
# Builds the music player's fuzz target (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer; clang 14) and runs it for a bounded time.
#   tools/fuzz/run.sh [seconds, default 600] [more libFuzzer options]
# The corpus grows in build-fuzz/music_corpus; a finding is written to
# build-fuzz/ as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-fuzz"
seconds=${1:-600}
shift || true

# The virtual PC draws its glyphs from tables the project generates.
mkdir -p "$build"
log="$build/fuzz_build.log"
cmake -S "$top" -B "$build" -G "Unix Makefiles" > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target dl07_fonts -j 8 >> "$log" 2>&1 || { tail -n 40 "$log"; exit 1; }

clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$top/src" -I"$build/generated" \
  "$top/tools/fuzz/music_fuzz.cpp" \
  "$top"/src/services/{music,music_pitch,music_reader,note_queue,service_entry}.cpp \
  "$top"/src/vpc/*.cpp "$top/src/vpc/run/ucontext.cpp" "$build/generated/fonts/font_tables.cpp" \
  -o "$build/music_fuzz"

corpus="$build/music_corpus"
mkdir -p "$corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  # Three variable numbers, then the music string.
  printf '\0\0\0%s' "t230l7o3ap24o4cp24ep24" > "$corpus/theme_form"
  printf '\0\0\0%s' "mbmlcdemsefgmnab" > "$corpus/modes"
  printf '\x4d\x19\x02%s\0%s\0%s' "t=a;l=c;xb;n=b;" "c#d-e." "xa;" > "$corpus/variables"
fi

cd "$build"
exec ./music_fuzz -max_total_time="$seconds" -timeout=10 -max_len=2048 -rss_limit_mb=2048 \
  -dict="$top/tools/fuzz/music.dict" -print_final_stats=1 "$@" "$corpus"
