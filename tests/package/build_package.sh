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
source_dir=$1 version=$2 work=$3
for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

rm -rf "$work"
tree=$work/dl07-$version
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
        tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf -
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./out -cf - . | tar -C "$tree" -xf -
fi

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

changes=$(ls "$work"/dl07_"$version"_*.changes)
timeout 600 lintian --info --display-info --fail-on error,warning "$changes" > "$work/lintian.txt" 2>&1 || {
    status=$?
    cat "$work/lintian.txt"
    echo "FAIL: lintian found errors or warnings (status $status)"
    exit 1
}
echo "lintian: no errors, no warnings$( [ -s "$work/lintian.txt" ] && echo "; it says:")"
cat "$work/lintian.txt"
# The copy and its build are kept only when something failed.
rm -rf "$tree"
ls "$work"/*.deb
