#!/usr/bin/env bash
# A long fuzzing run of one target, outside the test run. The targets are
# built with the rest (scripts/build, into build/tools/fuzz); this grows a
# corpus of its own in build/tools/fuzz/corpus_TARGET and writes a finding
# there as crash-*, leak-*, timeout-* or oom-*.
#   tools/fuzz/run.sh [TARGET: music|settings|command_line|capture_options, default music] [seconds, default 600] [more libFuzzer options]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
target=${1:-music}
seconds=${2:-600}
shift 2 || shift $# || true
build="$top/build/tools/fuzz"
fuzzer="$build/dl07_${target}_fuzz"
[ -x "$fuzzer" ] || { echo "run.sh: $fuzzer is not built; run scripts/build (it needs clang-14)" >&2; exit 1; }
corpus="$build/corpus_$target"
mkdir -p "$corpus"
options=(-max_total_time="$seconds" -timeout=10 -max_len=2048 -rss_limit_mb=2048 -print_final_stats=1)
dict="$build/$target.dict"
[ -f "$dict" ] || dict="$top/tools/fuzz/$target.dict"
[ -f "$dict" ] && options+=(-dict="$dict")
cd "$corpus"
exec "$fuzzer" "${options[@]}" "$@" "$corpus" "$top/tools/fuzz/seeds/$target"
