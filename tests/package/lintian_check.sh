#!/bin/bash
# lintian on a built package, which must find no error and no warning; its
# report goes beside the package.
#   lintian_check.sh CHANGES_FILE | FOLDER   (a folder holding one .changes)
# 77: lintian is not installed.
set -uo pipefail
changes=$1
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (scripts/setup installs it)"; exit 77; }
[ -d "$changes" ] && changes=$(find "$changes" -maxdepth 1 -name '*.changes' | head -n 1)
[ -f "$changes" ] || { echo "FAIL: no .changes file at $1: the package build before this did not leave one"; exit 1; }
report=$(dirname "$changes")/lintian.txt
timeout 600 lintian --info --display-info --fail-on error,warning "$changes" > "$report" 2>&1 || {
    status=$?
    cat "$report"
    echo "FAIL: lintian found errors or warnings (status $status)"
    exit 1
}
echo "lintian: no errors, no warnings$( [ -s "$report" ] && echo "; it says:")"
cat "$report"
