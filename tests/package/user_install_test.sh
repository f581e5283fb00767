#!/bin/bash
# dl07 installed under a home folder as the README says first
# (`cmake --install build --prefix ~/.local`), then started as that user
# would start it: by name from a shell whose PATH has ~/.local/bin (as
# Debian's ~/.profile gives a login shell once the folder is there), and
# from its desktop entry through gio, found under XDG_DATA_HOME, before and
# after PATH has the folder. The home's path has a space in it, as a
# user's may. Each start, with no display and no sound, must write the
# intro's texts to its redirected standard output. man finds dl07(6).
#
#   user_install_test.sh BUILD_DIR APP_ID INTRO_TEXTS WORK
# 77: gio is not installed.
set -uo pipefail
build=$1 app_id=$2 intro_texts=$3 work=$(realpath -m "$4")
command -v gio >/dev/null || { echo "SKIP: gio is not installed (libglib2.0-bin; scripts/setup installs it)"; exit 77; }
rm -rf "$work"
home="$work/home of a user"
mkdir -p "$home"
"$intro_texts" > "$work/expected.txt" || { echo "FAIL: $intro_texts"; exit 1; }
timeout 120 cmake --install "$build" --prefix "$home/.local" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install --prefix ~/.local"; exit 1; }

with_path="$home/.local/bin:/usr/bin:/bin"
without_path=/usr/bin:/bin
entry="$home/.local/share/applications/$app_id.desktop"
as_user() {
    local path=$1
    shift
    env -i HOME="$home" PATH="$path" XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$home/.local/share:/usr/share" \
        DL07_VIDEO=none DL07_AUDIO=off "$@" < /dev/null
}

failed=0
# "<case>|<PATH>|<how it is started>": by name, or from the desktop entry,
# whose launcher returns at once and leaves dl07 writing to the pipe until
# it ends.
while IFS='|' read -r name path how; do
    out="$work/$name.txt"
    case $how in
    name)
        found=$(as_user "$path" sh -c 'command -v dl07')
        if [ "$found" != "$home/.local/bin/dl07" ]; then
            echo "FAIL: $name: PATH=$path finds dl07 at '${found}', not in ~/.local/bin"
            failed=1
            continue
        fi
        as_user "$path" timeout 120 dl07 > "$out" 2> "$out.err"
        ;;
    entry)
        if [ ! -f "$entry" ]; then
            echo "FAIL: $name: no desktop entry at \$XDG_DATA_HOME/applications/$app_id.desktop"
            failed=1
            continue
        fi
        as_user "$path" timeout 60 gio launch "$entry" 2> "$out.err" | timeout 120 cat > "$out"
        ;;
    esac
    if cmp -s "$work/expected.txt" "$out"; then
        echo "$name: the intro ran, $(stat -c %s "$out") bytes of its texts"
    else
        echo "FAIL: $name: wrote $(stat -c %s "$out") bytes, not the intro's $(stat -c %s "$work/expected.txt"): $(head -c 300 "$out.err")"
        failed=1
    fi
done <<CASES
by_name|$with_path|name
entry_with_path|$with_path|entry
entry_before_next_login|$without_path|entry
CASES
# man finds the pages beside the programs' folder on PATH.
if command -v man >/dev/null; then
    page=$(as_user "$with_path" timeout 30 man -w 6 dl07 2>&1)
    if [ "$page" = "$home/.local/share/man/man6/dl07.6" ]; then
        echo "man dl07: the page installed beside ~/.local/bin"
    else
        echo "FAIL: man -w 6 dl07 says '$page', not the page installed in ~/.local/share/man"
        failed=1
    fi
fi
exit $failed
