#!/usr/bin/env bash
# Usage: programs_match_linux.sh LINUX_BUILD WINDOWS_BUILD
# Every release converted by the Linux program and by the Windows program (under wine) from one generated
# old folder into two blank 6.xx folders: the tables must be byte for byte the same, and so must the exit
# status and the lines printed. The folder names hold accented letters, Cyrillic and spaces.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP_WORK:-}" ] && trap - EXIT
win_path() { echo "Z:$1" | tr '/' '\\'; }
# The seconds of the summary differ from run to run; Windows ends lines with CR LF; the copy of the 6.xx
# files each run makes before its first change is named for the time it was made.
comparable() {
  tr -d '\r' | sed -E 's/ +[0-9]+\.[0-9]{2}( +[0-9]+)?$/\1/' |
    sed -E 's/(before this run are copied to ).*(before-upgrade[0-9a-z]+-)[0-9]{8}-[0-9]{6}(-[0-9]+)?$/\1\2/'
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
