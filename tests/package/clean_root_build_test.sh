#!/bin/bash
# The Debian package built on a clean Debian machine as a build daemon
# builds it: the tree copied in as git has it, build-essential and what
# debian/control's Build-Depends name (what dpkg-checkbuilddeps finds
# unmet) installed and nothing else, then dpkg-buildpackage -b. The
# package, its .changes and the logs are left in WORK for the tests after.
#
#   clean_root_build_test.sh SOURCE_DIR VERSION WORK
# 77: no clean root.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(realpath "$1") version=$2 work=$(realpath -m "$3")
. "$here/../support/clean_root.sh"
. "$here/../support/source_tree.sh"

clean_work "$work"
source_tree_tar "$source_dir" > "$work/tree.tar" || { echo "FAIL: could not copy the tree"; exit 1; }
start=$(date +%s)
clean_root_step "$work" "$work/mmdebstrap.log" "$here/clean_root_build_inside.sh" "$work" "$version"
status=$?
[ $status -eq 77 ] && exit 77
if [ $status -ne 0 ] || [ ! -f "$work/status" ]; then
    tail -n 30 "$work/mmdebstrap.log"
    echo "FAIL: the clean root could not be made or used (status $status; the log: $work/mmdebstrap.log)"
    exit 1
fi
echo "the clean-root package build took $(($(date +%s) - start)) s, making the root included"
echo "dpkg-checkbuilddeps found unmet: $(sed -n 's/.*Unmet build dependencies: //p' "$work/unmet.txt")"
echo "installed for the build: $(grep -E 'newly installed|^Need to get' "$work/build.log" | head -n 4 | tr '\n' ' ')"
if [ "$(cat "$work/status")" -ne 0 ]; then
    tail -n 60 "$work/build.log"
    echo "FAIL: the package did not build on a clean root (the whole log: $work/build.log)"
    exit 1
fi
echo "dpkg-buildpackage: $(cat "$work/seconds") s"
ls "$work"/deb/*.deb
