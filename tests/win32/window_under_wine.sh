#!/usr/bin/env bash
# The Windows programs' window, driven under wine by keyboard on a virtual display, one program per
# completion variant (upgrade5x: without a closing message, upgrade31x: with one):
#   1. the window opens with pathTo from ads.ini beside the program (folder names outside ASCII);
#   2. a source folder without tables fails the open check: one "Error" box, and the window stays;
#   3. the right source folder, typed over the wrong one, converts every table: the tables on disk equal
#      those the same program's command line writes from the same folders;
#   4. the completion: upgrade31x shows the "Information" box and keeps the focus on Convert (Tab, Enter
#      presses Exit); upgrade5x puts the focus on Exit, which Enter, pressed until the program ends, presses;
#   5. ads.ini is as it was, with one line "Version=0" added.
# And a program started without ads.ini, closed at once by Alt+F4, creates it with "quarrowbol=" (empty)
# and "Version=0"; one whose ads.ini is a symbolic link to a UTF-16 file elsewhere writes that file, in
# UTF-16, and leaves the link a link and the user's own ads.ini.old as it was.
# usage: window_under_wine.sh BUILD_DIR
set -Eeuo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_session.sh"

work=$(mktemp -d "$build/wine-window.XXXXXX")
trap 'wine_session_stop; rm -rf "$work"' EXIT
wine_session_start "$build/wineprefix"

fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails without a word of its own (xdotool, a wait that timed out) names its line.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

check_program() {
  local program=$1 release=$2 variant=$3
  local dir="$work/$program"
  local app="$dir/Programme ü" source="$dir/source" empty="$dir/empty" dest="$dir/Zielordner Ä6" reference="$dir/reference"
  local fresh="$dir/fresh"
  mkdir -p "$app" "$empty" "$dest" "$reference" "$fresh"
  cp "$build/src/apps/$program.exe" "$build/src/apps/$program.com" "$app/"
  wine "$build/tools/gensample.exe" --release "$release" --bills 20 "$(wine_path "$source")" >/dev/null
  wine "$build/tools/mkv6.exe" "$(wine_path "$dest")" >/dev/null
  wine "$build/tools/mkv6.exe" "$(wine_path "$reference")" >/dev/null
  wine "$build/tools/mkv6.exe" "$(wine_path "$fresh")" >/dev/null
  # The setting's last two characters are not part of the folder.
  local setting
  setting="$(wine_path "$dest")\\;"
  printf '[Databases]\r\nquarrowbol=%s\r\n' "$setting" >"$app/ads.ini"

  wine "$app/$program.exe" &
  local pid=$!
  local main
  main=$(wine_window "Conversion of Data Files from .*")
  xdotool windowfocus --sync "$main"

  # Convert holds the focus; Tab twice reaches pathFrom, whose text the dialog manager selects.
  xdotool key --delay 50 Tab Tab
  xdotool type --delay 10 "$(wine_path "$empty")"
  xdotool key --delay 50 shift+Tab shift+Tab Return
  local box
  box=$(wine_window "Error")
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wine_window_gone "Error"
  sleep 0.5
  if xdotool search --onlyvisible --name "^Error\$" >/dev/null 2>&1; then fail "$program: a second open-check box"; fi
  kill -0 "$pid" 2>/dev/null || fail "$program: the window closed after the open check"

  # The focus is on pathFrom now: the right folder over the wrong one, then Convert.
  xdotool windowfocus --sync "$main"
  xdotool key --delay 50 Home shift+End
  xdotool type --delay 10 "$(wine_path "$source")"
  xdotool key --delay 50 shift+Tab shift+Tab Return

  if [ "$variant" = with-message ]; then
    box=$(wine_window "Information" 120)
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wine_window_gone "Information"
    # The focus stayed on Convert: Tab to Exit, Enter.
    xdotool windowfocus --sync "$main"
    xdotool key --delay 50 Tab Return
  else
    # Enter until the program ends: the run takes no input, and after the completion Exit holds the focus.
    for _ in $(seq 240); do
      kill -0 "$pid" 2>/dev/null || break
      xdotool search --onlyvisible --name "^Error\$" >/dev/null 2>&1 && fail "$program: the run failed"
      xdotool key Return 2>/dev/null || true
      sleep 0.5
    done
  fi
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$program: Exit did not close the window"; }
  wait "$pid" || fail "$program: exit status $?"

  # The same conversion by the command line, into the reference folder.
  wine "$app/$program.com" --from "$(wine_path "$source")" --to "$(wine_path "$reference")" \
    --settings "$(wine_path "$dir/cli.ini")" >/dev/null || fail "$program: the command line run failed"
  local count=0 table
  for table in "$reference"/*; do
    [ -f "$table" ] || continue  # the copy each run makes of the 6.xx files before its first change
    cmp -s "$table" "$dest/$(basename "$table")" || fail "$program: $(basename "$table") differs from the command line's"
    count=$((count + 1))
  done
  [ "$count" -ge 17 ] || fail "$program: only $count tables to compare"
  compgen -G "$dest/before-$program-*/manifest.txt" >/dev/null || fail "$program: the window's run made no copy of the 6.xx files"
  cmp -s "$fresh/BOLH.ADT" "$dest/BOLH.ADT" && fail "$program: BOLH.ADT was not filled"

  # Byte for byte: the file as it was, and the one line added.
  printf '[Databases]\r\nquarrowbol=%s\r\nVersion=0\r\n' "$setting" >"$dir/expected.ini"
  cmp -s "$dir/expected.ini" "$app/ads.ini" || fail "$program: ads.ini after closing: $(cat -A "$app/ads.ini")"
  echo "ok: $program window ($variant)"
}

check_close_without_setting() {
  local program=$1 app="$work/$1 schließen"
  mkdir -p "$app"
  cp "$build/src/apps/$program.exe" "$app/"
  wine "$app/$program.exe" &
  local pid=$!
  xdotool windowfocus --sync "$(wine_window "Conversion of Data Files from .*")"
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$program: Alt+F4 did not close the window"; }
  local ini
  ini=$(tr -d '\r' <"$app/ads.ini") || fail "$program: no ads.ini written"
  [ "$ini" = $'[Databases]\nquarrowbol=\nVersion=0' ] || fail "$program: ads.ini after closing: $ini"
  echo "ok: $program closed by Alt+F4 without ads.ini"
}

check_close_through_link() {
  local program=$1 app="$work/$1 verknüpft" install="$work/$1 installation"
  mkdir -p "$app" "$install"
  cp "$build/src/apps/$program.exe" "$app/"
  utf16() { printf '\xff\xfe'; printf "$1" | iconv -f UTF-8 -t UTF-16LE; }
  utf16 '[Databases]\r\nquarrowbol=C:\\Daten Ä\\;1\r\n' >"$install/ads.ini"
  ln -s "../$1 installation/ads.ini" "$app/ads.ini"
  echo "the user's own" >"$app/ads.ini.old"
  cp "$app/ads.ini.old" "$work/$program-old.expected"
  wine "$app/$program.exe" &
  local pid=$!
  xdotool windowfocus --sync "$(wine_window "Conversion of Data Files from .*")"
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$program: Alt+F4 did not close the window"; }
  [ -L "$app/ads.ini" ] || fail "$program: ads.ini is no longer a link"
  utf16 '[Databases]\r\nquarrowbol=C:\\Daten Ä\\;1\r\nVersion=0\r\n' >"$work/$program-ini.expected"
  cmp -s "$work/$program-ini.expected" "$install/ads.ini" || fail "$program: the link's file after closing: $(od -c "$install/ads.ini")"
  cmp -s "$work/$program-old.expected" "$app/ads.ini.old" || fail "$program: the user's ads.ini.old changed"
  # The program, the link, the user's file and the link's file: nothing left beside them.
  [ "$(find "$app" "$install" -mindepth 1 | wc -l)" = 4 ] || fail "$program: files beside ads.ini: $(ls "$app" "$install")"
  echo "ok: $program closed with ads.ini a link to a UTF-16 file"
}

check_close_without_setting upgrade252
check_close_through_link upgrade211
check_program upgrade5x 5x without-message
check_program upgrade31x 31x with-message
