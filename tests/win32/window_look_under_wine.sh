#!/usr/bin/env bash
# Runs the Win32 window's look test (window_look_test.cpp) under wine on a virtual display of its own.
# usage: window_look_under_wine.sh TEST_EXE BUILD_DIR
set -euo pipefail
test_exe=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "$build/wineprefix"
wine "$test_exe"
