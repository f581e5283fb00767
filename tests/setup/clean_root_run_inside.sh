#!/bin/bash
# clean_root_run_test.sh's step in the clean root ROOT: the tree into /src, then
# scripts/run as a newcomer types it, its standard output and its messages
# into WORK, and the packages installed before and after, and of those the
# ones asked for by name (apt marks them manually installed).
#   clean_root_run_inside.sh ROOT WORK
set -euo pipefail
root=$1 work=$2
mkdir "$root/src"
tar -C "$root/src" -xf "$work/tree.tar"
installed() { chroot "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
installed > "$work/before.txt"
chroot "$root" apt-mark showmanual | sort > "$work/manual_before.txt"
start=$(date +%s)
set +e
chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    CMAKE_BUILD_PARALLEL_LEVEL=4 DL07_VIDEO=none DL07_AUDIO=off \
    timeout 1800 /src/scripts/run > "$work/out.txt" 2> "$work/err.txt" < /dev/null
echo $? > "$work/status"
set -e
echo $(($(date +%s) - start)) > "$work/seconds"
installed > "$work/after.txt"
chroot "$root" apt-mark showmanual | sort > "$work/manual_after.txt"
