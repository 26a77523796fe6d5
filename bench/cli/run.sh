#!/usr/bin/env bash
# The command line's benchmark: bash bench/cli/run.sh [BUILD_DIR] [RUNS]
#
# Builds romtrim natively, makes the bench collection on the real disk (under
# /var/tmp), and times with hyperfine, in one run, `romtrim trim` into new files and
# in place, with and without the DS tail check, against the same work done by standard
# tools (head -c + fsync; truncate -s + fsync; a read of the tail where it is read); then -j 4
# against -j 1, and the peak memory (/usr/bin/time -v). Removes the collection after.
# Not part of the tests: a timing is no test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build-cli-bench}
runs=${2:-5}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
if [ "$(id -u)" -eq 0 ]; then bash "$here/scripts/setup.sh"; fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim romtrim_bench_images >/dev/null
romtrim=$build/cli/romtrim

work=$(mktemp -d "${ROMTRIM_BENCH_ROOT:-/var/tmp}/romtrim-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/out" "$work/inplace"
"$build/bench/cli/romtrim_bench_images" "$work/src" >"$work/manifest"
sync

# The floor scripts: per image what our trim has to do at least. The GBA rule reads
# the fill tail from the end in every mode; the DS tail is read only when checked.
floor() {  # floor NAME MODE(new|inplace) CHECK(yes|no)
  local script=$work/$1.sh
  echo "set -e" >"$script"
  while read -r name kind length kept; do
    if [ "$kind" = gba ] || [ "$3" = yes ]; then
      echo "tail -c +$((kept + 1)) '$work/%IN%/$name' >/dev/null" >>"$script"
    fi
    if [ "$2" = new ]; then
      echo "head -c $kept '$work/src/$name' >'$work/out/$name'; sync '$work/out/$name'" >>"$script"
    else
      echo "truncate -s $kept '$work/inplace/$name'; sync '$work/inplace/$name'" >>"$script"
    fi
  done <"$work/manifest"
  sed -i "s|%IN%|$([ "$2" = new ] && echo src || echo inplace)|" "$script"
}
floor new_checked new yes
floor new_unchecked new no
floor inplace_checked inplace yes
floor inplace_unchecked inplace no

clear_out="rm -f '$work'/out/*"
refill="cp '$work'/src/* '$work/inplace/' && sync"
hf() { hyperfine --style basic --runs "$runs" --export-csv "$work/$1.csv" "${@:2}" >/dev/null; }

hf new_checked --prepare "$clear_out" \
  -n "romtrim new file" "$romtrim trim -q -o '$work/out' '$work/src'" \
  -n "floor new file" "bash '$work/new_checked.sh'"
hf new_unchecked --prepare "$clear_out" \
  -n "romtrim new file --cut-data" "$romtrim trim -q --cut-data -o '$work/out' '$work/src'" \
  -n "floor new file with the DS tail unread" "bash '$work/new_unchecked.sh'"
hf inplace_checked --prepare "$refill" \
  -n "romtrim in place" "$romtrim trim -q -i '$work/inplace'" \
  -n "floor in place" "bash '$work/inplace_checked.sh'"
hf inplace_unchecked --prepare "$refill" \
  -n "romtrim in place --cut-data" "$romtrim trim -q -i --cut-data '$work/inplace'" \
  -n "floor in place with the DS tail unread" "bash '$work/inplace_unchecked.sh'"
hf jobs --prepare "$clear_out" \
  -n "romtrim new file -j 1" "$romtrim trim -q -j 1 -o '$work/out' '$work/src'" \
  -n "romtrim new file -j 4" "$romtrim trim -q -j 4 -o '$work/out' '$work/src'"

# median (min-max) seconds of row $2 of a hyperfine CSV, and the ratio of row 1 to row 2.
row() { awk -F, -v r="$2" 'NR == r + 1 { printf "%.3f (%.3f-%.3f)", $4, $7, $8 }' "$work/$1.csv"; }
ratio() { awk -F, 'NR == 2 { a = $4 } NR == 3 { printf "%.2f", a / $4 }' "$work/$1.csv"; }
echo "seconds, median (min-max) of $runs runs; collection: $(wc -l <"$work/manifest") images," \
  "$(du -sm "$work/src" | cut -f1) MiB in, $(awk '{ k += $4 } END { printf "%d", k / 1048576 }' "$work/manifest") MiB kept"
printf "| %s | %s | %s | %s |\n" "case" "romtrim" "floor" "romtrim / floor"
printf "|---|---|---|---|\n"
for c in new_checked new_unchecked inplace_checked inplace_unchecked; do
  printf "| %s | %s | %s | %s |\n" "$c" "$(row $c 1)" "$(row $c 2)" "$(ratio $c)"
done
printf "| %s | %s | %s | %s |\n" "-j 1 vs -j 4 (new file)" "$(row jobs 1)" "$(row jobs 2)" "$(ratio jobs)"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { printf "%.1f MiB", $2 / 1024 }'; }
for jobs in 1 4 "$(nproc)"; do
  rm -f "$work"/out/*
  echo "peak memory, new file -j $jobs: $(peak "$romtrim" trim -q -j "$jobs" -o "$work/out" "$work/src")"
done
# One image of 1 GiB (a sparse GBA file whose whole tail is 0x00 fill, read to the end).
rm -rf "$work"/out/* "$work/inplace" && mkdir "$work/big"
head -c 1048576 "$work/src/09_gba_04_ff.gba" >"$work/big/huge.gba" && truncate -s 1G "$work/big/huge.gba"
echo "peak memory, one 1 GiB image: $(peak "$romtrim" trim -q -o "$work/out" "$work/big/huge.gba")"
