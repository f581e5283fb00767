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
clean_root_step "$work" "$here/clean_root_build_inside.sh" "$work" "$version"
echo "dpkg-checkbuilddeps found unmet: $(sed -n 's/.*Unmet build dependencies: //p' "$work/unmet.txt")"
echo "installed for the build: $(grep -E 'newly installed|^Need to get' "$work/build.log" | head -n 4 | tr '\n' ' ')"
step_passed "$work" build "$work/build.log" "the package did not build on a clean root" || exit 1
echo "dpkg-buildpackage: $(cat "$work/build.seconds") s"
ls "$work"/deb/*.deb
