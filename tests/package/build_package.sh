#!/bin/bash
# Builds the Debian package as a packager would: from a copy of the source
# tree (what git tracks, plus files not yet added, nothing it ignores), with
# dpkg-buildpackage, then checks the result with lintian, which must find no
# error and no warning.
#
#   build_package.sh SOURCE_DIR VERSION WORK_DIR
#
# Leaves WORK_DIR/dl07_VERSION_ARCH.deb and, beside it, the build log and
# lintian's report. 77: a tool the build needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$1 version=$2 work=$3
. "$here/../support/source_tree.sh"
for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

rm -rf "$work"
tree=$work/dl07-$version
mkdir -p "$tree"
source_tree_tar "$source_dir" | tar -C "$tree" -xf -

start=$(date +%s)
# No signing, binary packages only; nocheck, as the test run that called
# this tests the tree itself.
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" timeout 1500 dpkg-buildpackage -b -uc -us) \
        > "$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log"
    echo "FAIL: dpkg-buildpackage failed (the whole log: $work/build.log)"
    exit 1
fi
echo "dpkg-buildpackage: $(($(date +%s) - start)) s"

bash "$here/lintian_check.sh" "$(ls "$work"/dl07_"$version"_*.changes)"
# The copy and its build are kept only when something failed.
rm -rf "$tree"
ls "$work"/*.deb
