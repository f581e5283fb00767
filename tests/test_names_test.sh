#!/bin/bash
# Every test CTest lists has a name a person can read and `ctest -R` can
# hold on to: no byte dump of a parameter (GoogleTest's `16-byte object
# <...>`, which shows pointers and padding), no address, nothing but
# printable ASCII. And each GoogleTest binary lists the same cases run
# after run: a name built from an address changes with every load of the
# program, and CTest's timing history and a saved -R pattern would lose it.
#   test_names_test.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cd "$build" || fail "no build in $build"
timeout 120 ctest -N -V > "$work/listing" 2> "$work/listing.err" || fail "ctest -N: $(cat "$work/listing.err")"
sed -n 's/^ *Test *#[0-9]*: //p' "$work/listing" > "$work/names"
[ -s "$work/names" ] || fail "ctest -N lists no test"

LC_ALL=C grep -n -e 'object <' -e '0x' -e '[^ -~]' "$work/names" > "$work/unreadable"
if [ -s "$work/unreadable" ]; then
    echo "FAIL: $(wc -l < "$work/unreadable") test names are a byte dump, an address or not printable, e.g.:"
    head -n 5 "$work/unreadable"
    exit 1
fi

sed -n 's/^[0-9]*: Test command: \(.*\) "--gtest_filter=.*/\1/p' "$work/listing" | sort -u > "$work/suites"
[ -s "$work/suites" ] || fail "ctest -N lists no GoogleTest case"
while IFS= read -r suite; do
    for run in first second; do
        timeout 120 "$suite" --gtest_list_tests > "$work/$run" 2> "$work/$run.err" ||
            fail "$suite --gtest_list_tests: $(head -n 3 "$work/$run.err")"
    done
    if ! cmp -s "$work/first" "$work/second"; then
        echo "FAIL: $suite lists other names each time it runs:"
        diff "$work/first" "$work/second" | head -n 6
        exit 1
    fi
done < "$work/suites"
echo "PASS: $(wc -l < "$work/names") names, each readable; $(wc -l < "$work/suites") GoogleTest binaries list the same names twice"
