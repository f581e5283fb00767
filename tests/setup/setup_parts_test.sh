#!/bin/bash
# scripts/setup against a stand-in apt: which packages each part asks apt
# for, as root and through sudo, and that everything said, apt's and npm's
# own output included, goes to standard error, so that scripts/run's
# standard output stays the intro's.
#
#   setup_parts_test.sh SOURCE_DIR WORK
# The stand-ins log their arguments: apt-get and npm (which also print to
# standard output, as the real ones do), dpkg-query (which knows the
# packages a case calls installed), id and sudo (which, as the real one,
# resets the environment).
set -uo pipefail
source_dir=$(realpath "$1") work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/tree/scripts" "$work/tree/tools/emulators"
cp "$source_dir"/scripts/setup "$source_dir"/scripts/packages*.txt "$work/tree/scripts/"
cp "$source_dir/tools/emulators/package.json" "$work/tree/tools/emulators/"
listed() { sed 's/#.*//' "$source_dir/scripts/$1" | awk 'NF { print $1 }' | sort -u; }
listed packages-run.txt > "$work/run.txt"
listed packages-test.txt | comm -23 - "$work/run.txt" > "$work/test.txt"
sort -u "$work/run.txt" "$work/test.txt" > "$work/all.txt"

# A bin folder of the tools setup runs, real or stand-ins.
make_bin() {
    local bin=$1 with_sudo=$2
    mkdir -p "$bin"
    for tool in bash dirname sed grep env timeout; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    cat > "$bin/dpkg-query" <<'TOOL'
#!/bin/bash
package=${*: -1}
grep -qx "$package" "$FAKE_INSTALLED" && { printf 'install ok installed'; exit 0; }
echo "dpkg-query: no packages found matching $package" >&2
exit 1
TOOL
    cat > "$bin/apt-get" <<'TOOL'
#!/bin/bash
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$FAKE_LOG"
echo "Reading package lists... Done"
TOOL
    cat > "$bin/npm" <<'TOOL'
#!/bin/bash
echo "npm $*" >> "$FAKE_LOG"
echo "added 1 package"
TOOL
    printf '#!/bin/bash\necho v20\n' > "$bin/node"
    printf '#!/bin/bash\n[ "$1" = -u ] && echo "$FAKE_UID"\n' > "$bin/id"
    if [ "$with_sudo" = yes ]; then
        # As sudo does, with the environment reset but for what the
        # stand-ins need.
        cat > "$bin/sudo" <<'TOOL'
#!/bin/bash
echo "sudo $1" >> "$FAKE_LOG"
exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_INSTALLED="$FAKE_INSTALLED" FAKE_UID=0 "$@"
TOOL
    fi
    chmod +x "$bin"/*
}

# The packages an `apt-get install` line of the log asks for.
asked_for() { sed -n 's/^apt-get DEBIAN_FRONTEND=[^ ]* install //p' "$1" | tr ' ' '\n' | grep -v '^-' | grep -v '^DPkg::' | sort -u; }

failed=0
fail() { echo "FAIL: $case: $*"; failed=1 case_failed=1; }
# "<case>|<part>|<uid>|<sudo>|<installed before>|<asked of apt>|<status>"
while IFS='|' read -r case part uid sudo installed asked status; do
    dir=$work/$case case_failed=0
    make_bin "$dir/bin" "$sudo"
    cp "$work/$installed.txt" "$dir/installed.txt" 2>/dev/null || : > "$dir/installed.txt"
    : > "$dir/log"
    arguments=()
    [ "$part" = default ] || arguments=("$part")
    FAKE_INSTALLED=$dir/installed.txt FAKE_LOG=$dir/log FAKE_UID=$uid \
        PATH=$dir/bin timeout 60 "$dir/bin/bash" "$work/tree/scripts/setup" "${arguments[@]}" \
        > "$dir/out" 2> "$dir/err" < /dev/null
    got=$?
    [ "$got" -eq "$status" ] || fail "exit status $got, not $status: $(cat "$dir/err")"
    [ -s "$dir/out" ] && fail "wrote to standard output: $(head -c 200 "$dir/out")"
    asked_for "$dir/log" > "$dir/asked.txt"
    if [ "$asked" = nothing ]; then
        [ -s "$dir/asked.txt" ] && fail "asked apt for $(tr '\n' ' ' < "$dir/asked.txt")"
    elif ! cmp -s "$work/$asked.txt" "$dir/asked.txt"; then
        fail "asked apt for what $asked.txt does not list, or not for all it does: $(diff "$work/$asked.txt" "$dir/asked.txt" | grep '^[<>]' | tr '\n' ' ')"
    fi
    if [ "$asked" != nothing ]; then
        grep -q '^apt-get [^ ]* update' "$dir/log" || fail "no apt-get update before installing"
        grep -q '^apt-get DEBIAN_FRONTEND=noninteractive install' "$dir/log" ||
            fail "apt-get install without DEBIAN_FRONTEND=noninteractive: $(cat "$dir/log")"
        recommends=$(grep -c -- '--no-install-recommends' "$dir/log")
        [ "$part" = run ] && [ "$recommends" -eq 0 ] && fail "the run part installed apt's recommendations as well"
        [ "$part" != run ] && [ "$recommends" -ne 0 ] && fail "the tests' part left out apt's recommendations"
    fi
    if [ "$uid" -ne 0 ] && [ "$asked" != nothing ]; then
        grep -q '^sudo apt-get' "$dir/log" || fail "not through sudo: $(cat "$dir/log")"
    fi
    if [ "$status" -ne 0 ]; then
        grep -q "$(head -n 1 "$work/run.txt")" "$dir/err" || fail "did not name the missing packages: $(cat "$dir/err")"
    fi
    npm_ran=no
    grep -q '^npm ci' "$dir/log" && npm_ran=yes
    case $part in
    run) [ $npm_ran = no ] || fail "installed the emulators the DOS tests need" ;;
    *) [ $npm_ran = yes ] || fail "left out the emulators the DOS tests need" ;;
    esac
    [ $case_failed -eq 0 ] && echo "$case: as it should"
done <<'CASES'
run_on_a_clean_machine|run|0|no|none|run|0
everything_on_a_clean_machine|default|0|no|none|all|0
the_rest_after_run|all|0|no|run|test|0
run_when_all_is_there|run|0|no|all|nothing|0
run_through_sudo|run|1000|yes|none|run|0
run_without_root_or_sudo|run|1000|no|none|nothing|1
CASES
exit $failed
