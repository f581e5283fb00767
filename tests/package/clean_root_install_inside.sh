#!/bin/bash
# clean_root_install_test.sh's step in the clean root ROOT: the package
# WORK/DEB installed with apt, then dl07 by name; what it wrote, the log
# and the status into WORK.
#   clean_root_install_inside.sh ROOT WORK DEB
set -euo pipefail
root=$1 work=$2 deb=$3
cp "$work/$deb" "$root/tmp/"
# The PATH Debian's /etc/profile gives a user's login shell.
in_root() {
    chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}
install_and_run() {
    in_root apt-get update -q
    in_root apt-get install -y -q "/tmp/$deb"
    in_root sh -c 'command -v dl07'
    in_root env DL07_VIDEO=none DL07_AUDIO=off timeout 120 dl07 > "$work/out.txt" < /dev/null
}
set +e
(set -e; install_and_run) > "$work/log.txt" 2>&1 < /dev/null
echo $? > "$work/install.status"
