#!/usr/bin/env bash
# Builds the command line natively and runs it: bash scripts/romtrim.sh [romtrim args...]
# e.g. bash scripts/romtrim.sh --help. As root it first installs what the build needs
# and builds its own libarchive (only that: no Wine); the build goes to build-romtrim/
# and is redone only when the sources changed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-romtrim

# The native command line's packages (scripts/packages.txt, section cli), and as root
# its own libarchive where Debian 12's lacks zstd (scripts/mingw-libs.sh --native).
bash "$here/scripts/packages.sh" install cli || exit 2
if [ "$(id -u)" -eq 0 ]; then bash "$here/scripts/mingw-libs.sh" --native || exit 2; fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target romtrim; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "romtrim.sh: the build failed" >&2
  exit 2
fi
exec "$build/cli/romtrim" "$@"
