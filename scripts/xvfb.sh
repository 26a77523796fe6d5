# Sourced by the scripts that start Xvfb: start_xvfb starts one and, once it answers,
# exports DISPLAY and sets xvfb_pid (the caller stops it by that pid).
# Xvfb takes a free number itself (its lock file made atomically, a number another
# server holds passed over) and writes it on fd 3 only once it accepts connections
# there: runs at the same time, of this user or another, never share a display.
start_xvfb() {
  local told display=
  told=$(mktemp "${TMPDIR:-/tmp}/romtrim-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$told" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    if IFS= read -r display <"$told"; then break; fi
    display=
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$told"
  if [ -z "$display" ]; then
    echo "Xvfb served no display (it ended, or stayed silent for 60 s)" >&2
    return 1
  fi
  export DISPLAY=":$display"
}
