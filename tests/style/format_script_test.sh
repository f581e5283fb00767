#!/bin/bash
# scripts/format on a small checkout of its own: --check names exactly the
# listed file that differs and exits 1; formatting mends that file and
# touches nothing it does not list (a file git does not track, one under
# tools/emulators, the target of a link); then --check passes. Outside a
# git checkout it refuses, saying why.
#   format_script_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

command -v clang-format-14 >/dev/null || { echo "SKIP: clang-format-14 is not installed (Debian package clang-format-14)"; exit 77; }
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/src" "$repo/tests" "$repo/tools/emulators/node_modules/x"
cp "$source_dir/.clang-format" "$repo/"
cp "$source_dir/scripts/format" "$repo/scripts/"
badly='int  main( ) {return  0 ;}'
printf 'int main() { return 0; }\n' > "$repo/src/formatted.cpp"
printf '%s\n' "$badly" > "$repo/src/unformatted.h"
printf '%s\n' "$badly" > "$repo/tests/untracked.cpp"
printf '%s\n' "$badly" > "$repo/tools/emulators/node_modules/x/vendored.cpp"
printf '%s\n' "$badly" > "$work/outside.cpp"
ln -s "$work/outside.cpp" "$repo/src/linked.cpp"
printf '%s\n' "$badly" > "$repo/src/notes.txt"
timeout 30 git -C "$repo" init -q || fail "git init"
timeout 30 git -C "$repo" add .clang-format scripts/format src/formatted.cpp src/unformatted.h src/linked.cpp \
    src/notes.txt || fail "git add"
timeout 30 git -C "$repo" add -f tools/emulators/node_modules/x/vendored.cpp || fail "git add"

listed=$(timeout 60 "$repo/scripts/format" --list) || fail "--list failed"
[ "$listed" = $'src/formatted.cpp\nsrc/unformatted.h' ] || fail "--list gave: $listed"

timeout 60 "$repo/scripts/format" --check > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 1 ] || fail "--check on an unformatted file exited $status: $(cat "$work/err")"
[ "$(grep -c 'differs' "$work/err")" -eq 1 ] || fail "--check should name one file: $(cat "$work/err")"
grep -q 'differs: src/unformatted.h$' "$work/err" || fail "--check did not name src/unformatted.h: $(cat "$work/err")"
[ "$(cat "$repo/src/unformatted.h")" = "$badly" ] || fail "--check changed the file"

timeout 60 "$repo/scripts/format" 2> "$work/err" || fail "formatting failed: $(cat "$work/err")"
[ "$(cat "$repo/src/unformatted.h")" = 'int main() { return 0; }' ] || fail "not mended: $(cat "$repo/src/unformatted.h")"
for untouched in "$repo/tests/untracked.cpp" "$repo/tools/emulators/node_modules/x/vendored.cpp" "$work/outside.cpp" \
                 "$repo/src/notes.txt"; do
    [ "$(cat "$untouched")" = "$badly" ] || fail "formatting changed $untouched"
done
[ -L "$repo/src/linked.cpp" ] || fail "the link was replaced"

timeout 60 "$repo/scripts/format" --check > "$work/out" 2> "$work/err" || fail "--check after formatting: $(cat "$work/err")"

plain=$work/plain
mkdir -p "$plain/scripts"
cp "$source_dir/.clang-format" "$plain/"
cp "$source_dir/scripts/format" "$plain/scripts/"
GIT_CEILING_DIRECTORIES=$work timeout 60 "$plain/scripts/format" --check > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 2 ] || fail "outside a git checkout --check exited $status"
grep -q 'not a git checkout' "$work/err" || fail "outside a git checkout it said: $(cat "$work/err")"
echo "scripts/format: names what differs, mends only what it lists, refuses outside git"
