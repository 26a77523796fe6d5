#!/usr/bin/env bash
# The bench of clones: bash bench/cli/clone.sh [BUILD_DIR] [RUNS]  (as root: loop mounts)
#
# Makes a 2 GiB btrfs and a 2 GiB XFS loop file system (sparse image files under
# /var/tmp), writes a 512 MiB DS image that keeps 384 MiB on each and on the real disk,
# and times with hyperfine `romtrim trim --no-verify -o` of it into a new file in the
# same file system, as it comes (a clone where the file system can make one) and with
# --reflink=never (the copy by reads and writes). The target: under 50 ms on btrfs and
# XFS, fsyncs included. Unmounts and removes everything after. Not part of the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build-cli-bench}
runs=${2:-10}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
if [ "$(id -u)" -ne 0 ]; then
  echo "clone.sh: loop file systems are mounted as root only" >&2
  exit 1
fi
bash "$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim romtrim_bench_images >/dev/null
romtrim=$build/cli/romtrim

work=$(mktemp -d "${ROMTRIM_BENCH_ROOT:-/var/tmp}/romtrim-clone-bench.XXXXXX")
cleanup() {
  for fs in btrfs xfs; do
    if mountpoint -q "$work/$fs"; then umount "$work/$fs"; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
for fs in btrfs xfs; do
  truncate -s 2G "$work/$fs.img" && mkdir "$work/$fs"
  "mkfs.$fs" -q "$work/$fs.img" >/dev/null
  mount -o loop "$work/$fs.img" "$work/$fs"
done
mkdir "$work/disk"
places="btrfs xfs disk"
for place in $places; do
  mkdir "$work/$place/src" "$work/$place/out"
  "$build/bench/cli/romtrim_bench_images" --clone "$work/$place/src" >"$work/manifest"
done
sync
read -r name _ length kept <"$work/manifest"

for place in $places; do
  trim="$romtrim trim -q --no-verify -o '$work/$place/out' '$work/$place/src/$name'"
  hyperfine --style basic --runs "$runs" --export-csv "$work/$place.csv" --prepare "rm -f '$work/$place'/out/*; sync" \
    -n "romtrim on $place" "$trim" -n "romtrim --reflink=never on $place" "$trim --reflink=never" >/dev/null
  rm -f "$work/$place"/out/*
  "$romtrim" trim --json --no-verify -o "$work/$place/out" "$work/$place/src/$name" |
    sed -n 's/.*"cloned":\([a-z]*\).*/\1/p' >"$work/$place.cloned"
done

row() { awk -F, -v r="$2" 'NR == r + 1 { printf "%.3f (%.3f-%.3f)", $4, $7, $8 }' "$work/$1.csv"; }
target() {
  [ "$1" = disk ] && { echo "-"; return; }
  awk -F, 'NR == 2 { print ($4 < 0.050 ? "met" : "missed") }' "$work/$1.csv"
}
echo "seconds, median (min-max) of $runs runs: $name, $((length / 1048576)) MiB, $kept bytes kept"
printf "| %s | %s | %s | %s | %s |\n" "file system" "romtrim" "cloned" "--reflink=never" "under 50 ms"
printf "|---|---|---|---|---|\n"
for place in $places; do
  label=$place
  [ "$place" = disk ] && label="real disk ($(df -T "$work/disk" | awk 'NR == 2 { print $2 }'))"
  printf "| %s | %s | %s | %s | %s |\n" "$label" "$(row "$place" 1)" "$(cat "$work/$place.cloned")" \
    "$(row "$place" 2)" "$(target "$place")"
done
