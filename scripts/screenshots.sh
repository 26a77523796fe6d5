#!/usr/bin/env bash
# Starts the program under Xvfb, walks it through its main scenes and saves PNG
# screenshots into docs/: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build-shots}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac

[ "$(id -u)" -eq 0 ] && bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROMTRIM_WINEPREFIX="$build/wineprefix" >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim ui_shot_driver >/dev/null

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
bash "$here/scripts/wine-fonts.sh"

xvfb_pid=
work=$(mktemp -d "$build/shots.XXXXXX")
driver_pid=
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work" "${images:-/nonexistent}"
}
trap cleanup EXIT
. "$here/scripts/xvfb.sh"
start_xvfb

# The images sit in a short folder of the prefix's drive C:, so the lists read well.
images=$WINEPREFIX/drive_c/Games/ROMs
rm -rf "$images" && mkdir -p "$images" "$work/handover" "$here/docs"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
# Wine's own desktop window draws the title bars that a bare X server has no one to draw.
wine explorer /desktop=RomTrim,800x500 "$build/tests/dialog/ui/ui_shot_driver.exe" 'C:\Games\ROMs' "$(winpath "$work/handover")" &
driver_pid=$!

# scene name -> picture (empty: no picture, just go on)
scenes=(start: listed:main-dialog batch:batch-running done:trim-ok about:about-box)
for entry in "${scenes[@]}"; do
  scene=${entry%%:*} picture=${entry#*:}
  for _ in $(seq 600); do [ -e "$work/handover/$scene.ready" ] && break; sleep 0.1; done
  [ -e "$work/handover/$scene.ready" ] || { echo "the program never reached scene '$scene'" >&2; exit 1; }
  if [ -n "$picture" ]; then
    [ "$scene" = batch ] || sleep 0.5  # let the window finish painting; the bar does not wait
    # Cut the picture down to the windows: a border in the desktop's colour lets -trim find them.
    import -window root "$work/$picture.png"
    desktop=$(convert "$work/$picture.png" -format '%[pixel:p{799,499}]' info:)
    convert "$work/$picture.png" -crop 800x500+0+0 +repage -bordercolor "$desktop" -border 1 -trim +repage \
      "$here/docs/$picture.png"
    echo "docs/$picture.png"
  fi
  touch "$work/handover/$scene.done"
done
wait "$driver_pid"
driver_pid=
