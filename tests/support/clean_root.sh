# A clean machine for the set-up and packaging tests: a minimal Debian root
# (essential packages and apt, nothing else) of this machine's release,
# made by mmdebstrap from this machine's package sources (its /etc/apt,
# copied in), used by one step of the test and thrown away with its mounts
# when the step ends, however it ends.
#
#   clean_root_step WORK SCRIPT ARGUMENT...
# Makes the root and runs `bash SCRIPT ROOT ARGUMENT...` on this machine
# with the root's folder as ROOT, mounted for `chroot ROOT`; SCRIPT keeps
# what it finds in WORK and fails only when it cannot do its part.
# mmdebstrap's own messages go to WORK/mmdebstrap.log. As root it chroots;
# otherwise it needs unprivileged user namespaces and subordinate ids
# (mmdebstrap's unshare mode). Exits the test with 77 when neither can be
# had or mmdebstrap is missing, and with 1 when the root cannot be made or
# SCRIPT fails.
clean_root_step() {
    local work=$1 script=$2 log=$1/mmdebstrap.log
    shift 2
    command -v mmdebstrap >/dev/null || { echo "SKIP: mmdebstrap is not installed (scripts/setup installs it)"; exit 77; }
    local mode=root
    if [ "$(id -u)" -ne 0 ]; then
        mode=unshare
        if ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null ||
            ! timeout 30 unshare --user --map-root-user true 2>/dev/null; then
            echo "SKIP: a clean root takes root, or user namespaces and an /etc/subuid entry"
            exit 77
        fi
    fi
    local release
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    local hook
    printf -v hook 'bash %q "$1"' "$script"
    for argument in "$@"; do printf -v hook '%s %q' "$hook" "$argument"; done
    # mmdebstrap's own sources.list would name the same mirror a second time.
    # Its temporary root goes in WORK, and /dev/null as the target keeps no
    # image of it.
    local start status=0
    start=$(date +%s)
    TMPDIR=$work timeout -k 60 2400 mmdebstrap --mode="$mode" --variant=apt \
        --setup-hook='rm -f "$1/etc/apt/sources.list"' --setup-hook='sync-in /etc/apt /etc/apt' \
        --customize-hook="$hook" "$release" /dev/null >"$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        tail -n 30 "$log"
        echo "FAIL: the clean root could not be made or used (status $status; the log: $log)"
        exit 1
    fi
    echo "the clean root: $(($(date +%s) - start)) s, making it included"
}

# Whether a step that SCRIPT ran and recorded in WORK/NAME.status passed;
# if not, the end of its LOG and a failure line saying WHAT failed.
#   step_passed WORK NAME LOG WHAT
step_passed() {
    local status
    status=$(cat "$1/$2.status")
    [ "$status" -eq 0 ] && return 0
    tail -n 40 "$3"
    echo "FAIL: $4 (status $status; the log: $3)"
    return 1
}

# Empties a folder that a step killed midway may have left a root in: never
# across a mount point, such as a root's /dev or /proc.
clean_work() {
    [ -e "$1" ] && rm -rf --one-file-system "$1"
    mkdir -p "$1"
}
