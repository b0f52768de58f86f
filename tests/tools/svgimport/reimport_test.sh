#!/usr/bin/env bash
# The svgimport tool over an existing level: a failed import leaves the level
# byte for byte; text that is not UTF-8 is imported or refused with one line.
#   reimport_test.sh SVGIMPORT
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf '<svg xmlns="http://www.w3.org/2000/svg"><title>Caf\xe9</title><path id="sq\xb0" d="M0 0 H40 V40 H0 Z" fill="#ff0000"/></svg>\n' >"$dir/latin1.svg"
"$tool" "$dir/latin1.svg" -o "$dir/level.json" >"$dir/out.txt" 2>&1 || fail "a Latin-1 drawing did not import: $(cat "$dir/out.txt")"
grep -q $'"name": "Caf\xc3\xa9"' "$dir/level.json" || fail "the Latin-1 title was not kept as UTF-8"
cp "$dir/level.json" "$dir/before.json"

check_intact() {
  cmp -s "$dir/level.json" "$dir/before.json" || fail "$1: the existing level changed"
}
printf '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0 H40' >"$dir/broken.svg"
"$tool" "$dir/broken.svg" -o "$dir/level.json" >"$dir/out.txt" 2>&1 && fail "a broken drawing imported"
check_intact "broken XML"
printf '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0 L1e400 0" stroke="#000"/></svg>\n' >"$dir/nothing.svg"
"$tool" "$dir/nothing.svg" -o "$dir/level.json" >"$dir/out.txt" 2>&1 && fail "a drawing with nothing to trace imported"
check_intact "nothing to trace"
"$tool" "$dir/latin1.svg" -o "$dir/level.json" --name $'Bad\xff' >"$dir/out.txt" 2>&1
[[ $? == 2 ]] || fail "--name that is not UTF-8 was not refused"
grep -q "not UTF-8" "$dir/out.txt" || fail "no clear message for --name: $(cat "$dir/out.txt")"
check_intact "--name"
[[ $(ls -A "$dir" | grep -c '\.tmp') == 0 ]] || fail "a temporary file was left behind"
echo "svgimport re-import: ok"
