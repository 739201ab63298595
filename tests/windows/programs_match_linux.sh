#!/usr/bin/env bash
# Usage: programs_match_linux.sh LINUX_BUILD WINDOWS_BUILD
# Every release converted by the Linux program and by the Windows program (under wine) from one generated
# old folder into two blank 6.xx folders: the tables must be byte for byte the same, and so must the exit
# status and the lines printed. The folder names hold accented letters, Cyrillic and spaces. Then: the same
# --version on both; folders past 260 characters; folders ending in a backslash before their closing quote,
# typed in a batch file; a destination table another program holds.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP_WORK:-}" ] && trap - EXIT
win_path() { echo "Z:$1" | tr '/' '\\'; }
# The seconds of the summary differ from run to run; Windows ends lines with CR LF; the folders are named
# as each system names them; the copy of the 6.xx files each run makes before its first change is named
# for the time it was made.
comparable() {
  tr -d '\r' | sed -E -e 's/ +[0-9]+\.[0-9]{2}( +[0-9]+)?( +the run stopped here)?$/\1\2/' \
    -e 's/^(Old folder: |6\.xx folder:) .* (\([^)]*\))$/\1 \2/' \
    -e 's/(before this run are copied to ).*(before-upgrade[0-9a-z]+-)[0-9]{8}-[0-9]{6}(-[0-9]+)?$/\1\2/' \
    -e 's/^(To prove every record arrived: upgrade[0-9a-z]+ --verify) .*/\1/'
}
failed=0

for release in 4x 5x 31x 30x 252 211; do
  old="$work/Données $release старые"
  "$linux/tools/gensample" --release "$release" --bills 30 --seed 11 "$old" >/dev/null
  for side in linux windows; do "$linux/tools/mkv6" "$work/6.xx $side ü $release" >/dev/null; done
  set +e
  "$linux/src/apps/upgrade$release" --from "$old" --to "$work/6.xx linux ü $release" >"$work/linux.out" 2>"$work/linux.err"
  linux_status=$?
  wine "$windows/src/apps/upgrade$release.com" --from "$(win_path "$old")" --to "$(win_path "$work/6.xx windows ü $release")" \
    >"$work/windows.out" 2>"$work/windows.err"
  windows_status=$?
  set -e
  if [ "$linux_status" != "$windows_status" ]; then
    echo "upgrade$release: exit status $linux_status on Linux, $windows_status on Windows"; cat "$work/windows.err"; failed=1
  fi
  if ! diff -r --exclude='before-upgrade*' "$work/6.xx linux ü $release" "$work/6.xx windows ü $release" >/dev/null; then
    echo "upgrade$release: the tables differ"; failed=1
  fi
  if ! diff <(comparable <"$work/linux.out") <(comparable <"$work/windows.out"); then
    echo "upgrade$release: the printed lines differ"; failed=1
  fi
done

# The same version line on both systems.
linux_version=$("$linux/src/apps/upgrade5x" --version)
windows_version=$(wine "$windows/src/apps/upgrade5x.com" --version | tr -d '\r')
if [ "$linux_version" != "$windows_version" ]; then
  echo "--version: '$linux_version' on Linux, '$windows_version' on Windows"; failed=1
fi

# Folders past 260 characters, which Windows takes only in their long form.
long="$work"
while [ ${#long} -le 300 ]; do long="$long/a folder name of some forty characters"; done
"$linux/tools/gensample" --release 5x --bills 30 --seed 11 "$long/old" >/dev/null
for side in linux windows; do "$linux/tools/mkv6" "$long/6.xx $side" >/dev/null; done
"$linux/src/apps/upgrade5x" --from "$long/old" --to "$long/6.xx linux" >/dev/null
set +e
wine "$windows/src/apps/upgrade5x.com" --from "$(win_path "$long/old")" --to "$(win_path "$long/6.xx windows")" \
  >/dev/null 2>"$work/long.err"
status=$?
set -e
if [ "$status" != 0 ] || ! diff -r --exclude="before-upgrade*" "$long/6.xx linux" "$long/6.xx windows" >/dev/null; then
  echo "folders past 260 characters: exit status $status, or other tables than on Linux"; cat "$work/long.err"; failed=1
fi

# Folders copied from Explorer end in a backslash: "C:\old\" as typed in a command prompt (a batch file,
# so that the program gets the line as typed). Read back as meant; refused where a later folder holds a
# blank, leaving the 6.xx folder as it was.
"$linux/tools/gensample" --release 5x --bills 30 --seed 11 "$work/old 5x" >/dev/null
"$linux/tools/mkv6" "$work/quoted" >/dev/null
"$linux/tools/mkv6" "$work/quoted with blank" >/dev/null
quoted_run() {  # quoted_run TO_FOLDER: runs the batch file, prints its exit status
  printf '@"%s" --from "%s\\" --to "%s"\r\n@exit /b %%errorlevel%%\r\n' "$(win_path "$windows/src/apps/upgrade5x.com")" \
    "$(win_path "$work/old 5x")" "$(win_path "$1")" >"$work/quoted.bat"
  set +e
  wine cmd /c "$(win_path "$work/quoted.bat")" >"$work/quoted.out" 2>&1
  echo $?
  set -e
}
status=$(quoted_run "$work/quoted")
if [ "$status" != 0 ] || ! diff -r --exclude="before-upgrade*" "$long/6.xx linux" "$work/quoted" >/dev/null; then
  echo "a folder ending in a backslash: exit status $status, or other tables than on Linux"; cat "$work/quoted.out"; failed=1
fi
before=$(cd "$work/quoted with blank" && sha256sum *)
status=$(quoted_run "$work/quoted with blank")
if [ "$status" != 2 ] || ! grep -q "Type that last backslash twice" "$work/quoted.out" ||
   [ "$before" != "$(cd "$work/quoted with blank" && sha256sum *)" ]; then
  echo "an uncertain line was not refused (exit status $status), or the 6.xx folder changed"; cat "$work/quoted.out"; failed=1
fi

# A destination table held by another program: the Windows dump tool keeps the table open while it waits
# to write into a full pipe, and the program is refused as on Linux.
held="$work/6.xx held"
"$linux/tools/mkv6" "$held" >/dev/null
"$linux/tools/gensample" --release 5x --bills 400 --seed 3 "$work/full" >/dev/null
"$linux/src/apps/upgrade5x" --from "$work/full" --to "$held" >/dev/null
message="is in use by another program and cannot be opened exclusively"
wine "$windows/tools/adtdump.exe" "$(win_path "$held/BOLD.ADT")" | {
  read -r first_line
  set +e
  wine "$windows/src/apps/upgrade5x.com" --from "$(win_path "$work/full")" --to "$(win_path "$held")" >/dev/null 2>"$work/held.err"
  status=$?
  set -e
  cat >/dev/null
  if [ "$status" != 1 ] || ! grep -q "$message" "$work/held.err"; then
    echo "a held destination table was not refused (status $status):"; cat "$work/held.err"; exit 1
  fi
} || failed=1
# The same on Linux, for the same words.
"$linux/tools/adtdump" "$held/BOLD.ADT" | {
  read -r first_line
  set +e
  "$linux/src/apps/upgrade5x" --from "$work/full" --to "$held" >/dev/null 2>"$work/held-linux.err"
  set -e
  cat >/dev/null
  grep -q "$message" "$work/held-linux.err" || { echo "Linux words it otherwise:"; cat "$work/held-linux.err"; exit 1; }
} || failed=1

exit $failed
