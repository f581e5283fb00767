#!/bin/bash
# clean_root_run_test.sh's step in the clean root ROOT: the tree into /src;
# scripts/run as a newcomer types it, its standard output and its messages
# into WORK with the packages installed before and after, and of those the
# ones asked for by name (apt marks them manually installed); then
# scripts/test on the same tree, limited to the tests named by TESTS.
#   clean_root_run_inside.sh ROOT WORK TESTS
set -euo pipefail
root=$1 work=$2 tests=$3
mkdir "$root/src"
tar -C "$root/src" -xf "$work/tree.tar"
as_newcomer() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        CMAKE_BUILD_PARALLEL_LEVEL=4 DL07_VIDEO=none DL07_AUDIO=off "$@"
}
installed() { chroot "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
# Runs a step, its status and its seconds into WORK/NAME.status and .seconds.
step() {
    local name=$1 start status=0
    shift
    start=$(date +%s)
    "$@" || status=$?
    echo $status > "$work/$name.status"
    echo $(($(date +%s) - start)) > "$work/$name.seconds"
}

installed > "$work/before.txt"
chroot "$root" apt-mark showmanual | sort > "$work/manual_before.txt"
step run as_newcomer timeout 1800 /src/scripts/run > "$work/out.txt" 2> "$work/err.txt" < /dev/null
installed > "$work/after.txt"
chroot "$root" apt-mark showmanual | sort > "$work/manual_after.txt"

step test as_newcomer timeout 2400 /src/scripts/test -R "$tests" > "$work/test.log" 2>&1 < /dev/null
installed > "$work/after_test.txt"
