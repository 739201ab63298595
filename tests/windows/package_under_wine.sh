#!/usr/bin/env bash
# Usage: package_under_wine.sh SOURCE_DIR WINDOWS_BUILD
# The package as a user gets it: made from the Windows build (scripts/lib/make_package.sh), unpacked into a
# fresh folder, and run from there under wine. Its layout, --version, a conversion with the folders given,
# and one with the 6.xx folder taken from an ads.ini beside the programs, as the guide tells users to place
# them. The sample folders are made by the packaged tools.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win_path() { echo "Z:$1" | tr '/' '\\'; }
failed=0
fail() { echo "$*"; failed=1; }

zip_file=$("$source_dir/scripts/lib/make_package.sh" "$windows" "$work/dist")
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip_file")
top="$work/unpacked/$(basename "$zip_file" .zip)"
[ -d "$top" ] || { echo "the zip holds no folder $(basename "$top")"; ls "$work/unpacked"; exit 1; }

expected="README.txt
tools
tools/adtdump.exe
tools/gensample.exe
tools/mkv6.exe"
for program in upgrade4x upgrade5x upgrade31x upgrade30x upgrade252 upgrade211; do
  expected="$expected
$program.com
$program.exe"
done
actual=$(cd "$top" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] || fail "the package holds:
$actual"
grep -q $'\r$' "$top/README.txt" || fail "README.txt does not end its lines with CR LF"

# The packaged program says what the build says of itself.
packaged=$(wine "$top/upgrade5x.com" --version | tr -d '\r')
built=$(wine "$windows/src/apps/upgrade5x.com" --version | tr -d '\r')
[[ "$packaged" =~ ^upgrade5x\ [0-9.]+,\ commit\  ]] || fail "--version says: $packaged"
[ "$packaged" = "$built" ] || fail "--version of the package: $packaged; of the build: $built"

old="$work/old 5.xx"
new="$work/new 6.xx"
wine "$top/tools/gensample.exe" --release 5x --bills 20 --seed 5 "$(win_path "$old")" >/dev/null
wine "$top/tools/mkv6.exe" "$(win_path "$new")" >/dev/null
set +e
wine "$top/upgrade5x.com" --from "$(win_path "$old")" --to "$(win_path "$new")" >"$work/run.out" 2>"$work/run.err"
status=$?
set -e
[ "$status" = 0 ] || fail "the packaged upgrade5x exited with $status: $(cat "$work/run.err")"
grep -q "All Files Converted" "$work/run.out" || fail "no completion: $(cat "$work/run.out")"
# Dumped whole before it is searched: grep -q would leave the dump writing into a closed pipe.
wine "$top/tools/adtdump.exe" "$(win_path "$new/BOLH.ADT")" >"$work/bolh.dump"
grep -q "^record 20" "$work/bolh.dump" || fail "BOLH.ADT lacks its 20 bills"

# Beside the programs, an ads.ini names the 6.xx folder, as the 6.xx installation writes it.
printf '[Databases]\r\nquarrowbol=%s\\;1\r\n' "$(win_path "$new")" >"$top/ads.ini"
set +e
wine "$top/upgrade5x.com" --from "$(win_path "$old")" >"$work/ini.out" 2>"$work/ini.err"
status=$?
set -e
[ "$status" = 0 ] || fail "with ads.ini beside it, upgrade5x exited with $status: $(cat "$work/ini.err")"
grep -q "^6.xx folder: $(win_path "$new" | sed 's/\\/\\\\/g')\\\\ (quarrowbol in .*ads.ini)" "$work/ini.out" ||
  fail "the 6.xx folder was not taken from ads.ini beside the program: $(head -3 "$work/ini.out")"

exit $failed
