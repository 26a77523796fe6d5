#!/usr/bin/env bash
# The caption's close button as a user sees it: a dialog in a Wine desktop window on the
# X display, a screenshot of the screen, and the button's face read from it. Marlett's
# close glyph is a cross, the same when mirrored left to right; the letter "r" that
# shows where the font is missing is not. The skinned dialog must show the cross; the
# same dialog without the kit tells what the prefix itself draws (the letter where the
# prefix has no Marlett), which shows the check telling the two apart.
#   CloseGlyphTest.sh PROBE_EXE WORK_DIR
set -uo pipefail
probe=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
# A display of its own: no other test's window can lie over the desktop window.
display=60
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# Prints "cross", "letter" or "none" for the close button of one run of the probe.
shot() {
  local name=$1; shift
  local handover=$work/$name.rect
  # A desktop window of Wine sets the screen's size for every process of the prefix: the
  # size of the display the other tests use (scripts/test.sh), and no test beside it.
  wine explorer "/desktop=RomTrimGlyph$name,1024x768" "$probe" "$@" "$(winpath "$handover")" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 300); do [ -s "$handover" ] && break; sleep 0.1; done
  if [ ! -s "$handover" ]; then echo "none"; kill "$pid" 2>/dev/null; return; fi
  sleep 1  # let the desktop finish painting
  import -window root "$work/$name.png"
  touch "$handover.done"
  wait "$pid"
  read -r left top right bottom < <(tr -d "\r" <"$handover")
  # The desktop window sits at the screen's top-left corner; the face inside the edge.
  local w=$((right - left - 6)) h=$((bottom - top - 6))
  convert "$work/$name.png" -crop "${w}x${h}+$((left + 3))+$((top + 3))" +repage -colorspace gray \
    -threshold 40% "$work/$name-face.png"
  # Mirrored about the glyph's own middle: the face cut down to its dark pixels.
  convert "$work/$name-face.png" -trim +repage "$work/$name-glyph.png"
  convert "$work/$name-glyph.png" -flop "$work/$name-mirror.png"
  local dark differ
  dark=$(convert "$work/$name-face.png" -negate -format '%[fx:round(mean*w*h)]' info:)
  differ=$(compare -metric AE "$work/$name-glyph.png" "$work/$name-mirror.png" null: 2>&1)
  echo "$name: face ${w}x${h}, $dark dark pixels, $differ differ from the mirror image" >&2
  if [ "$dark" -lt 6 ] || [ "$dark" -gt $((w * h / 2)) ]; then echo "none"
  elif [ "${differ%%.*}" -le $((dark / 8)) ]; then echo "cross"
  else echo "letter"
  fi
}

status=0
skinned=$(shot skinned)
echo "the skinned dialog's close button shows: $skinned"
[ "$skinned" = cross ] || status=1
bare=$(shot bare --no-skin)
echo "without the kit the prefix draws: $bare"
[ "$bare" = none ] && status=1  # the check must find the button either way
# The desktops' own processes end with their last window, before their display does.
for _ in $(seq 100); do pgrep -f 'desktop=RomTrimGlyph' >/dev/null || break; sleep 0.1; done
exit $status
