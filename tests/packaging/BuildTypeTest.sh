#!/usr/bin/env bash
# A build configured as the README's steps do it, with no CMAKE_BUILD_TYPE, is a release
# build; a type given is kept.
# usage: BuildTypeTest.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/romtrim-buildtype.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for given in "" Debug; do
  build=$work/build-${given:-none}
  args=(-S "$source" -B "$build" -DROMTRIM_TESTS=OFF)
  [ -z "$given" ] || args+=(-DCMAKE_BUILD_TYPE="$given")
  if ! cmake "${args[@]}" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "the configure failed (${given:-no type given})"
    exit 1
  fi
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  want=${given:-Release}
  [ "$type" = "$want" ] || { echo "${given:-no type given}: the build type is \"$type\", not $want"; status=1; }
done
exit $status
