#!/usr/bin/env bash
# Builds the command line natively and runs it: bash scripts/romtrim.sh [romtrim args...]
# e.g. bash scripts/romtrim.sh --help. As root it first installs what the build needs
# (only that: no Wine); the build goes to build-romtrim/ and is redone only when the
# sources changed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-romtrim
packages=(cmake make g++ libcli11-dev nlohmann-json3-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "romtrim.sh: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 2
  fi
  apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target romtrim; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "romtrim.sh: the build failed" >&2
  exit 2
fi
exec "$build/cli/romtrim" "$@"
