#!/usr/bin/env bash
# The manual page and --help tell the same options: every option that romtrim or one of
# its commands prints in --help is described in romtrim(1), and the page describes no
# option that --help no longer prints. man also renders the page without a warning, and
# its jq example runs as it is printed.
# usage: ManPageTest.sh ROMTRIM MANPAGE
set -euo pipefail
romtrim=$1
page=$2

help_options() {
  for command in "" trim check restore verify; do
    # shellcheck disable=SC2086
    "$romtrim" $command --help
  done | grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[ ,]//' | sort -u
}

# The options of the page: the bold words of its OPTIONS section's items, \- made -.
page_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -E '^\.B[RI]? ' | sed 's/\\-/-/g' |
    grep -oE '(^|[ "])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[ "]//' | sort -u
}

status=0
missing=$(comm -23 <(help_options) <(page_options))
stale=$(comm -13 <(help_options) <(page_options))
[ -z "$missing" ] || { echo "in --help but not in the manual page:" $missing; status=1; }
[ -z "$stale" ] || { echo "in the manual page but not in --help:" $stale; status=1; }
[ -n "$(page_options)" ] || { echo "the manual page has no options"; status=1; }

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || { echo "man warns:"; echo "$warnings"; status=1; }
# The page's jq example, as man renders it (its quotes kept), run as it stands on a
# folder of one known and one unknown image: it prints the unknown one's path.
example=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=250 man -E UTF-8 -l "$page" 2>/dev/null |
  grep -E '^ +romtrim verify .*\| jq ' | sed 's/^ *//')
if [ -z "$example" ]; then
  echo "the manual page has no jq example"
  status=1
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/roms"
  head -c 4096 /dev/zero | tr '\0' 'k' >"$work/roms/known.nds"
  head -c 4096 /dev/zero | tr '\0' 'u' >"$work/roms/unknown.nds"
  crc=$(python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$work/roms/known.nds")
  cat >"$work/nds.dat" <<EOF
<?xml version="1.0"?>
<datafile><header><name>t</name></header>
<game name="Known"><rom name="Known.nds" size="4096" crc="$crc"/></game>
</datafile>
EOF
  # A digest cache of its own: the user's may be anything (another romtrim's, locked).
  got=$(cd "$work" && PATH="$(dirname "$(realpath "$romtrim")"):$PATH" XDG_CACHE_HOME="$work/cache" \
    bash -c "$example" 2>&1) || true
  [ "$got" = "roms/unknown.nds" ] || { echo "the jq example ($example) printed: $got"; status=1; }
fi
exit $status
