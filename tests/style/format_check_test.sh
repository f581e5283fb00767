#!/bin/bash
# The tree is formatted as .clang-format says: scripts/format --check from
# the source tree. A source without git (a release tarball) has no list of
# files to check, and a machine without clang-format-14 no formatter: both
# skip, saying which.
#   format_check_test.sh SOURCE_DIR
set -u
source_dir=$(cd "$1" && pwd -P)

if ! command -v clang-format-14 >/dev/null; then
    echo "SKIP: clang-format-14 is not installed (Debian package clang-format-14)"
    exit 77
fi
if ! command -v git >/dev/null; then
    echo "SKIP: git is not installed; the files to check are those git tracks"
    exit 77
fi
checkout=$(timeout 30 git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) || checkout=
if [ "$checkout" != "$source_dir" ]; then
    echo "SKIP: $source_dir is not a git checkout (a release tarball?); the files to check are those git tracks"
    exit 77
fi

timeout 120 "$source_dir/scripts/format" --check
status=$?
[ $status -eq 0 ] || echo "FAIL: scripts/format --check exited $status"
exit $((status == 0 ? 0 : 1))
