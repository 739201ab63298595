#!/usr/bin/env bash
# Usage: source_version_test.sh SOURCE_VERSION_SCRIPT
# Runs the script as each build does, in a scratch checkout taken through commits and edits: the file it
# writes must name the commit the checkout is at, mark changes not yet committed (files not yet added
# included, ignored ones not), and be left untouched when nothing changed, so nothing is rebuilt for it.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
out="$work/source_version_built.cpp"
failed=0

generate() { cmake -DSOURCE_DIR="$repo" -DVERSION=1.2.3 -DOUTPUT="$out" -P "$script"; }
expect() {  # expect WHAT COMMIT MODIFIED
  local line
  line=$(grep 'kBuiltFrom' "$out")
  local want="const SourceVersion kBuiltFrom{\"1.2.3\", \"$2\", \"$3\", $4};"
  if [ "$line" != "$want" ]; then
    echo "$1: got    $line"; echo "$1: wanted $want"; failed=1
  fi
}
head_commit() { git -C "$repo" rev-parse --short=12 HEAD; }
head_date() { git -C "$repo" log -1 --format=%cs HEAD; }

mkdir "$repo"
git -C "$repo" init -q
git -C "$repo" config user.email test@example.invalid
git -C "$repo" config user.name test
printf '/build/\n' >"$repo/.gitignore"
echo one >"$repo/a.cpp"
git -C "$repo" add . && git -C "$repo" commit -qm one
generate
expect "a clean checkout" "$(head_commit)" "$(head_date)" false

touch -d '2000-01-01' "$out"
generate
if [ "$(stat -c %Y "$out")" != "$(date -d '2000-01-01' +%s)" ]; then
  echo "an unchanged checkout rewrote the file"; failed=1
fi

echo two >"$repo/a.cpp"
generate
expect "an edited file" "$(head_commit)" "$(head_date)" true

git -C "$repo" commit -qam two
generate
expect "after a commit" "$(head_commit)" "$(head_date)" false

mkdir "$repo/build" && echo x >"$repo/build/out.o"
generate
expect "an ignored build folder" "$(head_commit)" "$(head_date)" false

echo new >"$repo/b.cpp"
generate
expect "a file not yet added" "$(head_commit)" "$(head_date)" true

mkdir "$work/plain"
cmake -DSOURCE_DIR="$work/plain" -DVERSION=1.2.3 -DOUTPUT="$out" -P "$script"
expect "outside a checkout" "" "" false

exit $failed
