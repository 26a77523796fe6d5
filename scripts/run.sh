#!/usr/bin/env bash
# Sets everything up and starts the program under Wine: scripts/run.sh
# Uses $DISPLAY when there is one; on a machine without a display it starts Xvfb.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-run

[ "$(id -u)" -eq 0 ] && bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
  . "$here/scripts/xvfb.sh"
  xvfb_pid=
  trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT
  start_xvfb
  echo "No display: the program runs on Xvfb $DISPLAY (take a look with: import -display $DISPLAY -window root shot.png)"
fi
# The prefix after the display: its desktop process keeps the display it started with.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  bash "$here/scripts/wine-fonts.sh"
fi
wine "$build/RomTrim.exe"
