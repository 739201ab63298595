#!/usr/bin/env bash
# Usage: guide_under_wine.sh SOURCE_DIR WINDOWS_BUILD
# The Windows guide followed as written, under wine: the package unpacked as "Extract All" unpacks it, a
# 5.xx and a 6.xx installation in their usual folders under C:\Program Files (the 6.xx one with its ads.ini
# and an index file), the programs copied beside that ads.ini, and then every command line of upgrade5x the
# guide prints, pasted into a command prompt as it stands, in the guide's order: the check, the conversion,
# --verify, the listing of the copies and the restore of the copy listed. A line typed without its quotes
# gets the message the guide promises.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
export WINEDEBUG=-all
work=$(mktemp -d)
failed=0
fail() { echo "$*"; failed=1; }

drive_c=$(winepath -u 'C:\' 2>/dev/null | tr -d '\r')
program_files="$drive_c/Program Files"
old="$program_files/Quarrow Bill of Lading 5"
new="$program_files/Quarrow Bill of Lading 6"
if [ -e "$old" ] || [ -e "$new" ]; then
  echo "this wine prefix holds Quarrow folders already ($old, $new): the guide is not followed here"
  exit 1
fi
trap 'rm -rf "$work" "$old" "$new"' EXIT

# 1. Unzip: "Extract All" makes a folder named like the zip, holding the zip's one folder.
zip_file=$("$source_dir/scripts/lib/make_package.sh" "$windows" "$work/dist")
name=$(basename "$zip_file" .zip)
mkdir -p "$work/Downloads/$name"
(cd "$work/Downloads/$name" && unzip -q "$zip_file")
top="$work/Downloads/$name/$name"
guide="$top/README.txt"
[ -f "$guide" ] || { echo "no README.txt in $top"; exit 1; }

win() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
wine "$top/tools/gensample.exe" --release 5x --bills 30 --seed 11 "$(win "$old/data")" >/dev/null
wine "$top/tools/mkv6.exe" "$(win "$new/data")" >/dev/null
printf 'stale keys' >"$new/data/BOLH.ADI"
printf '[Databases]\r\nquarrowbol=C:\\Program Files\\Quarrow Bill of Lading 6\\data\\;1\r\n' >"$new/ads.ini"
new_files() { (cd "$new/data" && find . -maxdepth 1 -type f | LC_ALL=C sort | xargs sha256sum); }
before=$(new_files)

# 2. The programs beside the 6.xx installation's ads.ini.
cp "$top/upgrade5x.exe" "$top/upgrade5x.com" "$new/"

# The guide's lines, as printed (CR LF taken off): the folder to go to, then upgrade5x's command lines.
guide_lines=$(tr -d '\r' <"$guide")
cd_line=$(echo "$guide_lines" | sed -n 's/^  \(cd \/d .*\)$/\1/p' | head -1)
mapfile -t commands < <(echo "$guide_lines" | sed -n 's/^  \(upgrade5x --.*\)$/\1/p')
[ -n "$cd_line" ] && [ "${#commands[@]}" -ge 5 ] || { echo "the guide prints no cd line or too few commands"; exit 1; }

in_prompt() {  # in_prompt NAME LINE: LINE typed after the guide's cd line; output to NAME.out; prints the status
  printf '@%s\r\n@%s\r\n@exit /b %%errorlevel%%\r\n' "$cd_line" "$2" >"$work/$1.bat"
  set +e
  wine cmd /c "$(win "$work/$1.bat")" >"$work/$1.out" 2>&1 </dev/null
  echo $?
  set -e
}
expect() {  # expect NAME LINE STATUS TEXT: the line exits with STATUS and prints TEXT
  local status
  status=$(in_prompt "$1" "$2")
  if [ "$status" != "$3" ] || ! tr -d '\r' <"$work/$1.out" | grep -qF -- "$4"; then
    fail "pasted from the guide: $2
  exit status $status (the guide says $3), output:"
    tr -d '\r' <"$work/$1.out" | tail -8 | sed 's/^/    /'
  fi
}

n=0
for line in "${commands[@]}"; do
  n=$((n + 1))
  case "$line" in
    *--check*)
      expect "check$n" "$line" 0 "ready to convert"
      # The same line with its quotes left out, as people type it.
      expect "unquoted$n" "${line//\"/}" 2 "a folder with blanks must be in double quotes, as in --from \"C:\\Program Files\\Quarrow Bill of Lading 5\\data\""
      ;;
    *--verify*) expect "verify$n" "$line" 0 "every table verified" ;;
    *--restore*before-upgrade5x-*)
      # The copy's name as the listing gave it, in place of the guide's example name.
      copy=$(tr -d '\r' <"$work/listing.out" | grep -o 'before-upgrade5x-[0-9]*-[0-9]*' | head -1)
      expect "restore$n" "$(echo "$line" | sed "s/before-upgrade5x-[0-9]*-[0-9]*/$copy/")" 0 "holds again what it held before"
      [ "$before" = "$(new_files)" ] || fail "after the restore the 6.xx data folder is not as it was before the run"
      ;;
    *--restore*)
      expect listing "$line" 0 "before-upgrade5x-"
      ;;
    *)
      expect "convert$n" "$line" 0 "All Files Converted"
      tr -d '\r' <"$work/convert$n.out" | grep -qF "Note: moved stale index file aside: " ||
        fail "the conversion did not name the index file it set aside"
      verify_line=$(tr -d '\r' <"$work/convert$n.out" | sed -n 's/^To prove every record arrived: //p')
      expect "printed-verify$n" "$verify_line" 0 "every table verified"
      ;;
  esac
done
[ -n "${copy:-}" ] || fail "the guide printed no --restore of a copy"
exit $failed
