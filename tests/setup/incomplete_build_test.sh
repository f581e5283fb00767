#!/bin/bash
# A build on a machine that lacks what a part needs (a library hidden from
# CMake's find_package, as if its -dev package were not installed): the
# configure goes through and names the part and the package; dl07 alone
# still builds; the whole build and the install fail with the same list
# and install nothing.
#
#   incomplete_build_test.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$(realpath "$1") work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work"
export CMAKE_BUILD_PARALLEL_LEVEL=2

failed=0
fail() { echo "FAIL: $case: $*"; failed=1 case_failed=1; }
# "<case>|<package hidden from find_package>|<what must be named>|<builds dl07 alone>"
while IFS='|' read -r case hidden named builds_dl07; do
    dir=$work/$case case_failed=0
    if ! timeout 300 cmake -S "$source_dir" -B "$dir/build" -DCMAKE_DISABLE_FIND_PACKAGE_$hidden=ON \
            > "$dir.configure.log" 2>&1; then
        fail "the configure failed: $(tail -n 20 "$dir.configure.log")"
        continue
    fi
    grep -qF "$named" "$dir.configure.log" || fail "the configure does not name '$named'"
    if [ "$builds_dl07" = yes ]; then
        timeout 600 cmake --build "$dir/build" --target dl07 > "$dir.dl07.log" 2>&1 ||
            fail "dl07 alone did not build: $(tail -n 20 "$dir.dl07.log")"
        version=$(timeout 30 "$dir/build/src/host/dl07" --version | head -n 1)
        [[ $version == "dl07 (Dusk Lantern 07) "* ]] || fail "the dl07 built says '$version' to --version"
    fi
    if timeout 600 cmake --build "$dir/build" > "$dir.all.log" 2>&1; then
        fail "the whole build succeeded without $hidden"
    else
        grep -qF "$named" "$dir.all.log" || fail "the whole build failed without naming '$named': $(tail -n 20 "$dir.all.log")"
    fi
    if timeout 300 cmake --install "$dir/build" --prefix "$dir/prefix" > "$dir.install.log" 2>&1; then
        fail "the install succeeded without $hidden"
    else
        grep -qF "$named" "$dir.install.log" || fail "the install failed without naming '$named': $(tail -n 20 "$dir.install.log")"
        [ -e "$dir/prefix" ] && fail "the install failed but left files: $(find "$dir/prefix" -type f | head -n 5)"
    fi
    [ $case_failed -eq 0 ] && echo "$case: named '$named' at the configure, the build and the install"
done <<'CASES'
no_googletest|GTest|the tests: no GoogleTest (Debian package libgtest-dev)|yes
no_zlib|ZLIB|dl07-capture: no zlib (Debian package zlib1g-dev)|no
CASES
exit $failed
