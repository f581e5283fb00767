#!/bin/bash
# The package built on a clean root, installed on another as a user
# installs it (`apt install ./dl07_..._ARCH.deb`, which brings what its
# Depends name), then dl07 started by name as a login shell's PATH finds it
# in /usr/games, with no display and no sound, its standard output in a file.
#
#   clean_root_install_test.sh DEB_DIR INTRO_TEXTS WORK
# 77: no clean root.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb_dir=$(realpath "$1") intro_texts=$2 work=$(realpath -m "$3")
. "$here/../support/clean_root.sh"

clean_work "$work"
deb=$(find "$deb_dir" -maxdepth 1 -name 'dl07_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no dl07_*.deb in $deb_dir: clean_root_package_build makes it"; exit 1; }
cp "$deb" "$work/"
"$intro_texts" > "$work/expected.txt" || { echo "FAIL: $intro_texts"; exit 1; }

clean_root_step "$work" "$here/clean_root_install_inside.sh" "$work" "$(basename "$deb")"
step_passed "$work" install "$work/log.txt" "installing or running the package failed" || exit 1
echo "installing the package: $(grep -E 'newly installed|^Need to get' "$work/log.txt" | head -n 2 | tr '\n' ' ')"
if ! cmp -s "$work/expected.txt" "$work/out.txt"; then
    echo "FAIL: dl07 > out.txt wrote $(stat -c %s "$work/out.txt") bytes, not the intro's $(stat -c %s "$work/expected.txt")"
    exit 1
fi
echo "the installed dl07 ran by name: $(stat -c %s "$work/out.txt") bytes of the intro's texts"
