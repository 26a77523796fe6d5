#!/usr/bin/env bash
# The packages of scripts/packages.txt, by use:
#   scripts/packages.sh list    [SECTION...]   prints them (every section when none)
#   scripts/packages.sh missing [SECTION...]   prints those not installed
#   scripts/packages.sh install [SECTION...]   installs those not installed (as root)
set -euo pipefail
list=$(dirname "${BASH_SOURCE[0]}")/packages.txt
action=${1:-}
[ $# -gt 0 ] && shift

names() {
  awk -v wanted=" $* " '
    { sub(/#.*/, "") }
    /^\[[a-z]+\]/ { section = substr($1, 2, length($1) - 2); known[section] = 1; next }
    wanted == "  " || index(wanted, " " section " ") { for (i = 1; i <= NF; i++) if (!seen[$i]++) print $i }
    END { n = split(wanted, w, " "); for (i = 1; i <= n; i++) if (!(w[i] in known)) { print "packages.sh: no section [" w[i] "]" > "/dev/stderr"; exit 2 } }
  ' "$list"
}
missing() {
  local p
  for p in $(names "$@"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

case "$action" in
list) names "$@" ;;
missing) missing "$@" ;;
install)
  wanted=$(missing "$@")
  [ -n "$wanted" ] || exit 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "packages.sh: missing packages:" $wanted "(run as root to install them)" >&2
    exit 2
  fi
  case " $wanted " in *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
  esac
  apt-get update -q >/dev/null
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $wanted >/dev/null
  # Every name asked for must be there now: a package that does not exist fails here.
  left=$(missing "$@")
  [ -z "$left" ] || { echo "packages.sh: not installed:" $left >&2; exit 1; }
  ;;
*)
  echo "usage: scripts/packages.sh list|missing|install [SECTION...]" >&2
  exit 2
  ;;
esac
