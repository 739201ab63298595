#!/bin/sh
# Writes a table with the store and checks that node_adt (tests/node_adt/node_modules) reads the same
# values. Exits 77 (skipped) when node or the package is missing.
#   cross_check.sh NODE_ADT_WRITER [NODE]
set -eu
writer=$1
node=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$node" ] || [ ! -x "$node" ]; then node=$(command -v node || true); fi
if [ -z "$node" ] || [ ! -d "$here/node_modules/node_adt" ]; then
  echo "skipped: node or tests/node_adt/node_modules/node_adt is missing (cd tests/node_adt && npm install)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work" > "$work/expected.jsonl"
"$node" "$here/cross_check.js" "$work/CROSS.ADT" "$work/expected.jsonl"
