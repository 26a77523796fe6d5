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
  # Xvfb takes a free number and writes it on fd 3 once it accepts connections there
  # (as scripts/test.sh starts it): never a display another server holds.
  display_file=$(mktemp "${TMPDIR:-/tmp}/romtrim-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
  display=
  for _ in $(seq 600); do
    if IFS= read -r display <"$display_file"; then break; fi
    display=
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "run.sh: Xvfb served no display (ended, or silent for 60 s)" >&2; exit 1; }
  export DISPLAY=":$display"
  echo "No display: the program runs on Xvfb $DISPLAY (take a look with: import -display $DISPLAY -window root shot.png)"
fi
# The prefix after the display: its desktop process keeps the display it started with.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  bash "$here/scripts/wine-fonts.sh"
fi
wine "$build/RomTrim.exe"
