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

# What the program tells the user to type works when typed in a command prompt (a batch file, so that the
# program gets the line as typed). The old folder as copied from Explorer, its last backslash typed twice
# as the program asks for it: the --verify line that the run ends with, as it stands. Then the copy that
# run made, named to --restore in the long form ("\\?\C:\..."), which a path past 260 characters takes.
typed="$work/new typed"
wine "$top/tools/mkv6.exe" "$(win_path "$typed")" >/dev/null
typed_files() { (cd "$typed" && find . -maxdepth 1 -type f | LC_ALL=C sort | xargs sha256sum); }
before=$(typed_files)
in_prompt() {  # in_prompt NAME LINE: runs LINE in the package's folder, its output to NAME.out, prints its exit status
  printf '@cd /d "%s"\r\n@%s\r\n@exit /b %%errorlevel%%\r\n' "$(win_path "$top")" "$2" >"$work/$1.bat"
  set +e
  wine cmd /c "$(win_path "$work/$1.bat")" >"$work/$1.out" 2>&1 </dev/null
  echo $?
  set -e
}
status=$(in_prompt typed-run "upgrade5x --from \"$(win_path "$old")\\\\\" --to \"$(win_path "$typed")\"")
[ "$status" = 0 ] || fail "a run with the old folder's last backslash typed twice exited with $status: $(cat "$work/typed-run.out")"
verify_line=$(tr -d '\r' <"$work/typed-run.out" | sed -n 's/^To prove every record arrived: //p')
status=$(in_prompt verify "$verify_line")
[ "$status" = 0 ] && grep -q "^every table verified" "$work/verify.out" ||
  fail "the --verify line the run printed, typed as it stands ($verify_line), exited with $status: $(tail -3 "$work/verify.out")"
copy=$(cd "$typed" && echo before-upgrade5x-*)
status=$(in_prompt restore "upgrade5x --restore \"\\\\?\\$(win_path "$typed/$copy")\"")
[ "$status" = 0 ] && [ "$before" = "$(typed_files)" ] ||
  fail "--restore of the copy in the long form exited with $status: $(cat "$work/restore.out")"

exit $failed
