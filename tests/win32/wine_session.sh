# Shared by the Windows window test and scripts/screenshots: a private virtual display and a wine prefix
# that is prepared once and reused, so each run pays for one wine start-up only.
#
#   wine_session_start PREFIX    starts Xvfb on a free display, exports DISPLAY, WINEPREFIX, WINEDEBUG and
#                                prepares the prefix on first use; wine_session_stop ends both.
#
# Wine draws every window of a prefix through the desktop process its server started first, on the display
# that process was given. A session therefore waits for the prefix's server to end (the other wine tests
# run without a display), starts a server of its own for its display, and ends it again: under ctest the
# window test runs alone.

wine_session_start() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # Xvfb picks a free display itself and names it on the descriptor.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  WINE_SESSION_XVFB=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  mkdir -p "$WINEPREFIX"
  wineserver --wait >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
  fi
  # Kept between the programs of the session, so only its first program pays for the start-up.
  wineserver --persistent=60 >/dev/null 2>&1 || true
}

wine_session_stop() {
  wineserver --kill >/dev/null 2>&1 || true
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  fi
}

# The X window of a wine top-level window with exactly this title, waiting up to $2 seconds (default 60).
wine_window() {
  local name=$1 seconds=${2:-60} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | sed -n 1p) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window '$name' within ${seconds}s" >&2
  return 1
}

# Waits until no window with exactly this title is left.
wine_window_gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$1' still open" >&2
  return 1
}

# A Unix path as a Windows program under wine sees it (drive Z: is the root).
wine_path() { printf 'Z:%s' "${1//\//\\}"; }
