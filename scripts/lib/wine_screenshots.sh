# The Windows programs' pictures for scripts/screenshots, taken under wine in a virtual desktop (which
# draws the windows' frames and captions as Windows does): each window as it opens, and its message boxes
# (the open check's "Error", the closing "Information", the standard error report). Needs Xvfb, xdotool
# and ImageMagick; builds the Windows programs into build-windows/ first.
#   wine_screenshots OUT_DIR

wine_screenshots() {
  local out=$1
  local build=build-windows
  scripts/windows >/dev/null
  source tests/win32/wine_session.sh
  local work
  work=$(mktemp -d "$PWD/$build/wine-shots.XXXXXX")
  wine_session_start "$PWD/$build/wineprefix"
  local desktop="" explorer="" program

  # Starts a program in the virtual desktop with the given ads.ini text and waits for its window.
  _wine_start() {
    local program=$1 ini=$2
    mkdir -p "$work/$program"
    cp "$build/src/apps/$program.exe" "$work/$program/"
    printf '%s' "$ini" >"$work/$program/ads.ini"
    wine explorer /desktop=shots,640x440 "$work/$program/$program.exe" >/dev/null 2>&1 &
    explorer=$!
    desktop=$(wine_window "shots - Wine desktop")
    sleep 2
    # Keys go to the active window inside the desktop: a click on the labels at the window's top left
    # activates it, and the focus is on Convert as when it opened.
    xdotool windowfocus --sync "$desktop" mousemove --window "$desktop" 140 110 click 1
    sleep 0.3
  }
  _wine_shoot() {
    sleep "${2:-1.5}"
    import -window "$desktop" "$out/$1.png"
    echo "$out/$1.png"
  }
  # Alt+F4 until the desktop has closed with its last window, then until its process has ended: a desktop
  # of the same name started while the last one is still ending would be that one, and vanish with it.
  _wine_finish() {
    local closed=0
    for _ in $(seq 20); do
      if ! xdotool search --name "^shots - Wine desktop\$" >/dev/null 2>&1; then closed=1; break; fi
      xdotool key --window "$desktop" alt+F4 2>/dev/null || true
      sleep 0.5
    done
    if [ "$closed" = 1 ]; then
      for _ in $(seq 100); do
        kill -0 "$explorer" 2>/dev/null || return 0
        sleep 0.1
      done
    fi
    wineserver --kill >/dev/null 2>&1 || true
    wait "$explorer" 2>/dev/null || true
  }

  local setting=$'[Databases]\r\nquarrowbol=C:\\Program Files\\Quarrow Bill of Lading 6\\data\\;\r\n'
  for program in upgrade4x upgrade5x upgrade31x upgrade30x upgrade252 upgrade211; do
    _wine_start "$program" "$setting"
    _wine_shoot "windows-$program" 0
    _wine_finish
  done

  # The open check: a source folder without tables.
  _wine_start upgrade5x "$setting"
  xdotool key --delay 50 Tab Tab
  xdotool type --delay 10 "$(wine_path "$work")"
  xdotool key --delay 50 shift+Tab shift+Tab Return
  _wine_shoot windows-upgrade5x-open-check
  _wine_finish

  # A whole conversion to the closing message.
  wine "$build/tools/gensample.exe" --release 31x --bills 5 "$(wine_path "$work/v31")" >/dev/null
  wine "$build/tools/mkv6.exe" "$(wine_path "$work/v6")" >/dev/null
  _wine_start upgrade31x "[Databases]"$'\r\n'"quarrowbol=$(wine_path "$work/v6")\\;"$'\r\n'
  xdotool key --delay 50 Tab Tab
  xdotool type --delay 10 "$(wine_path "$work/v31")"
  xdotool key --delay 50 shift+Tab shift+Tab Return
  _wine_shoot windows-upgrade31x-completion 4
  _wine_finish

  # The standard error report: no destination folder.
  _wine_start upgrade4x ""
  xdotool key Return
  _wine_shoot windows-upgrade4x-error-report
  _wine_finish

  wine_session_stop
  rm -rf "$work"
}
