#!/bin/bash
# clean_root_build_test.sh's step in the clean root ROOT: the tree into
# /build/dl07-VERSION, the build's dependencies, dpkg-buildpackage; the log,
# the status and what was built into WORK.
#   clean_root_build_inside.sh ROOT WORK VERSION
set -euo pipefail
root=$1 work=$2 version=$3
tree=/build/dl07-$version
mkdir -p "$root$tree"
tar -C "$root$tree" -xf "$work/tree.tar"

in_tree() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive sh -c "cd $tree && $1"
}
build() {
    in_tree "apt-get update -q"
    in_tree "apt-get install -y -q --no-install-recommends build-essential"
    in_tree "dpkg-checkbuilddeps" > "$work/unmet.txt" 2>&1 || true
    in_tree "apt-get build-dep -y -q --no-install-recommends ./"
    in_tree "dpkg-checkbuilddeps"
    local start status=0
    start=$(date +%s)
    in_tree "DEB_BUILD_OPTIONS='nocheck parallel=4' timeout 1800 dpkg-buildpackage -b -uc -us" || status=$?
    echo $(($(date +%s) - start)) > "$work/build.seconds"
    return $status
}
set +e
(set -e; build) > "$work/build.log" 2>&1 < /dev/null
echo $? > "$work/build.status"
set -e
mkdir -p "$work/deb"
find "$root/build" -maxdepth 1 \( -name '*.deb' -o -name '*.changes' -o -name '*.buildinfo' \) -exec cp {} "$work/deb/" \;
