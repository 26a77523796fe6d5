#!/usr/bin/env bash
# Benchmark: bash bench/run.sh [BUILD_DIR] [RUNS]
#
# Makes a collection of DS and GBA images on the real disk (under /var/tmp), trims it
# with the program's own batch code under New File and under OverWrite, times the
# native floor (head -c into a new file, with and without a flush; in place a read of
# the tail, truncate and a flush)
# in the same run, prints the ratios, the throughput and the peak memory, and removes
# the collection again. Not part of the test run.
set -euo pipefail
trap 'echo "bench: stopped by a failure at line $LINENO" >&2' ERR

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-5}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
scratch_root=${ROMTRIM_BENCH_ROOT:-/var/tmp}
need_kib=$((6 * 1024 * 1024))

if [ "$(id -u)" -eq 0 ]; then bash "$here/scripts/setup.sh"; fi

free_kib=$(df -Pk "$scratch_root" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "bench: $scratch_root has $((free_kib / 1024)) MiB free; the collection needs 6 GiB" >&2
  exit 1
fi

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF -DROMTRIM_WINEPREFIX="$WINEPREFIX" >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim_bench >/dev/null
bench_exe=$build/bench/romtrim_bench.exe
# The core natively, over the POSIX back end, on the same collection.
cmake -S "$here" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build/native" -j "$(nproc)" --target core_bench >/dev/null
core_bench=$build/native/bench/native/core_bench

work=$(mktemp -d "$scratch_root/romtrim-bench.XXXXXX")
xvfb_pid=
cleanup() {
  rm -rf "$work"
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

. "$here/scripts/xvfb.sh"
# The display first: Wine's desktop process, started with the prefix, keeps the one it saw.
start_xvfb

[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
# A server already running for this prefix is no failure.
wineserver -p >/dev/null 2>&1 || true
wineboot >/dev/null 2>&1 </dev/null || true

winpath() { echo "Z:${1//\//\\}"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
settle() { sync -f "$work/set"; }

pristine=$work/pristine set=$work/set empty=$work/empty results=$work/results small=$work/small
mkdir -p "$pristine" "$set" "$empty" "$results" "$small"

echo "bench: making the collection in $work"
wine "$bench_exe" gen "$(winpath "$pristine")" | tr -d '\r' >"$work/manifest"
mapfile -t names < <(awk '$1 == "image" { print $2 }' "$work/manifest")
declare -A kept length
while read -r _ name _ len keep; do length[$name]=$len kept[$name]=$keep; done <"$work/manifest"
total_in=0 total_kept=0 largest=0
for n in "${names[@]}"; do
  total_in=$((total_in + length[$n])) total_kept=$((total_kept + kept[$n]))
  if [ "${length[$n]}" -gt "$largest" ]; then largest=${length[$n]}; fi
done

wine "$bench_exe" gensmall "$(winpath "$small")" | tr -d '\r' >"$work/small-manifest"
declare -A small_kept
while read -r _ name _ _ keep; do small_kept[$name]=$keep; done <"$work/small-manifest"
sync -f "$small"

remake_inputs() {
  rm -f "$set"/*
  cp "$pristine"/* "$set"/
  settle
}

# Runs one batch of the program; appends "wall=<seconds>" to what the bench prints.
run_ours() { # mode out_file [folder]
  local t0 t1 status=0
  t0=$(now)
  wine "$bench_exe" trim "$1" "$(winpath "${3:-$set}")" | tr -d '\r' >"$2" || status=$?
  t1=$(now)
  echo "wall=$(elapsed "$t0" "$t1")" >>"$2"
  if [ $status -ne 0 ] || ! grep -qx 'caption=OK' "$2"; then
    echo "bench: the $1 batch did not end with \"Trim OK !\":" >&2
    cat "$2" >&2
    exit 1
  fi
}

value() { sed -n "s/^$2=//p" "$1"; }

run_core() { # mode out_file [folder]
  if ! "$core_bench" "$1" "${3:-$set}" >"$2"; then
    echo "bench: the native $1 trims failed" >&2
    exit 1
  fi
}

# Every output has its kept length; with full=1 every kept byte is compared too.
verify() { # mode full
  local n out
  for n in "${names[@]}"; do
    if [ "$1" = newfile ]; then out=$set/${n%.*}_Trim.${n##*.}; else out=$set/$n; fi
    if [ "$(stat -c %s "$out")" != "${kept[$n]}" ]; then
      echo "bench: $out has $(stat -c %s "$out") bytes, expected ${kept[$n]}" >&2
      exit 1
    fi
    if [ "$2" = 1 ] && ! cmp -s -n "${kept[$n]}" "$pristine/$n" "$out"; then
      echo "bench: $out differs from the first ${kept[$n]} bytes of its input" >&2
      exit 1
    fi
  done
}

floor_copy() { # flush(0|1): seconds
  local t0 t1 n
  t0=$(now)
  for n in "${names[@]}"; do
    head -c "${kept[$n]}" "$set/$n" >"$set/$n.floor"
    if [ "$1" = 1 ]; then sync "$set/$n.floor"; fi
  done
  t1=$(now)
  elapsed "$t0" "$t1"
}

# The small images: a native loop of head -c + fsync per file.
floor_small() {
  local t0 t1 n
  t0=$(now)
  for n in "${!small_kept[@]}"; do
    head -c "${small_kept[$n]}" "$small/$n" >"$small/$n.floor"
    sync "$small/$n.floor"
  done
  t1=$(now)
  elapsed "$t0" "$t1"
}

verify_small() {
  local n out
  for n in "${!small_kept[@]}"; do
    out=$small/${n%.*}_Trim.${n##*.}
    if ! cmp -s -n "${small_kept[$n]}" "$small/$n" "$out" || [ "$(stat -c %s "$out")" != "${small_kept[$n]}" ]; then
      echo "bench: $out is not the first ${small_kept[$n]} bytes of its input" >&2
      exit 1
    fi
  done
}

# In place ours reads the tail (the DS check that it is padding; the GBA scan of the
# fill) and flushes the cut: the floor does the same work with standard tools.
floor_truncate() {
  local t0 t1 n
  t0=$(now)
  for n in "${names[@]}"; do
    tail -c +$((kept[$n] + 1)) "$set/$n" >/dev/null
    truncate -s "${kept[$n]}" "$set/$n"
    sync "$set/$n"
  done
  t1=$(now)
  elapsed "$t0" "$t1"
}

echo "bench: ${#names[@]} images, $((total_in / 1048576)) MiB in, $((total_kept / 1048576)) MiB kept; $runs runs"
remake_inputs
for r in $(seq "$runs"); do
  # The fixed cost of a batch: no job, the closing box only.
  wine "$bench_exe" trim newfile "$(winpath "$empty")" | tr -d '\r' >"$results/empty.$r"
  # What of it is Wine's: the same box shown by a bare thread.
  wine "$bench_exe" box | tr -d '\r' >"$results/box.$r"

  run_ours newfile "$results/newfile.$r"
  verify newfile "$([ "$r" = 1 ] && echo 1 || echo 0)"
  rm -f "$set"/*_Trim.*
  settle
  floor_copy 0 >"$results/copy.$r"
  rm -f "$set"/*.floor
  settle
  floor_copy 1 >"$results/copy_flush.$r"
  rm -f "$set"/*.floor
  settle

  run_ours newfile "$results/small.$r" "$small"
  verify_small
  rm -f "$small"/*_Trim.*
  sync -f "$small"
  floor_small >"$results/small_floor.$r"
  rm -f "$small"/*.floor
  sync -f "$small"

  run_ours overwrite "$results/overwrite.$r"
  verify overwrite "$([ "$r" = 1 ] && echo 1 || echo 0)"
  remake_inputs

  run_core newfile "$results/core_newfile.$r"
  verify newfile "$([ "$r" = 1 ] && echo 1 || echo 0)"
  rm -f "$set"/*_Trim.*
  settle
  run_core overwrite "$results/core_overwrite.$r"
  verify overwrite "$([ "$r" = 1 ] && echo 1 || echo 0)"
  remake_inputs
  run_core newfile "$results/core_small.$r" "$small"
  verify_small
  rm -f "$small"/*_Trim.*
  sync -f "$small"
  floor_truncate >"$results/truncate.$r"
  remake_inputs
  echo "bench: run $r of $runs done"
done

# The largest image once more, operation by operation, to see where the time goes.
largest_name=$(for n in "${names[@]}"; do echo "${length[$n]} $n"; done | sort -n | tail -1 | cut -d' ' -f2)
wine "$bench_exe" probe "$(winpath "$set")" "$largest_name" "${kept[$largest_name]}" | tr -d '\r' >"$results/probe"
# And the small-file calls an in-place trim makes, one kind at a time.
wine "$bench_exe" ops "$(winpath "$set")" | tr -d '\r' >"$results/ops"
# And what telling the bar costs: one position sent from another thread and waited for.
wine "$bench_exe" bar | tr -d '\r' >"$results/bar"

stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f", m, v[1], v[NR] }'; }
series() { # key file-prefix
  for r in $(seq "$runs"); do value "$results/$2.$r" "$1"; done
}
plain() { for r in $(seq "$runs"); do cat "$results/$1.$r"; done; }
ratios() { # our-prefix our-key floor-prefix
  for r in $(seq "$runs"); do
    awk -v a="$(value "$results/$1.$r" "$2")" -v b="$(cat "$results/$3.$r")" 'BEGIN { printf "%.4f\n", a / b }'
  done
}
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f MiB/s", b / 1048576 / s }'; }
med() { stats | cut -d' ' -f1; }

{
  echo
  echo "Collection: ${#names[@]} images (8 DS of 32-256 MiB, one of 512 MiB, 6 GBA of 4-32 MiB), $(mib "$total_in") in, $(mib "$total_kept") kept; largest $(mib "$largest"); $runs runs; $(nproc) cores; $(uname -r); $(wine --version)"
  echo
  printf '%-46s %10s %10s %10s\n' "seconds (median, min, max)" median min max
  printf '%-46s %10s %10s %10s\n' "New File, ours (in the batch)" $(series seconds_to_box newfile | stats)
  printf '%-46s %10s %10s %10s\n' "  head -c into a new file, no flush" $(plain copy | stats)
  printf '%-46s %10s %10s %10s\n' "  head -c into a new file + fsync (sync FILE)" $(plain copy_flush | stats)
  printf '%-46s %10s %10s %10s\n' "OverWrite, ours (in the batch)" $(series seconds_to_box overwrite | stats)
  printf '%-46s %10s %10s %10s\n' "  tail -c + truncate -s + sync on each file" $(plain truncate | stats)
  printf '%-46s %10s %10s %10s\n' "1000 small images, New File, ours" $(series seconds_to_box small | stats)
  printf '%-46s %10s %10s %10s\n' "  head -c + fsync per file" $(plain small_floor | stats)
  printf '%-46s %10s %10s %10s\n' "empty batch (thread, skin, closing box)" $(series seconds_to_box empty | stats)
  printf '%-46s %10s %10s %10s\n' "  the closing box alone, from a bare thread" $(series seconds_to_box box | stats)
  printf '%-46s %10s %10s %10s\n' "  ours: empty batch - the box alone" $(for r in $(seq "$runs"); do awk -v e="$(value "$results/empty.$r" seconds_to_box)" -v b="$(value "$results/box.$r" seconds_to_box)" 'BEGIN { print e - b }'; done | stats)
  printf '%-46s %10s %10s %10s\n' "New File, the core natively (POSIX)" $(series seconds core_newfile | stats)
  printf '%-46s %10s %10s %10s\n' "OverWrite, the core natively (POSIX)" $(series seconds core_overwrite | stats)
  printf '%-46s %10s %10s %10s\n' "1000 small, New File, the core natively" $(series seconds core_small | stats)
  printf '%-46s %10s %10s %10s\n' "Wine start and exit (wall - time in main)" $(for r in $(seq "$runs"); do awk -v w="$(value "$results/newfile.$r" wall)" -v i="$(value "$results/newfile.$r" seconds_in_main)" 'BEGIN { print w - i }'; done | stats)
  printf '%-46s %10s %10s %10s\n' "closing box dismissed to batch end (Wine)" $(for r in $(seq "$runs"); do awk -v e="$(value "$results/empty.$r" seconds_to_end)" -v b="$(value "$results/empty.$r" seconds_to_box)" 'BEGIN { print e - b }'; done | stats)
  echo
  printf '%-46s %10s %10s %10s\n' "ratio ours / floor (median, min, max)" median min max
  printf '%-46s %10s %10s %10s\n' "New File / head -c + fsync" $(ratios newfile seconds_to_box copy_flush | stats)
  printf '%-46s %10s %10s %10s\n' "New File / head -c, no flush" $(ratios newfile seconds_to_box copy | stats)
  printf '%-46s %10s %10s %10s\n' "OverWrite / tail + truncate + sync" $(ratios overwrite seconds_to_box truncate | stats)
  printf '%-46s %10s %10s %10s\n' "1000 small, New File / head -c + fsync" $(ratios small seconds_to_box small_floor | stats)
  printf '%-46s %10s %10s %10s\n' "core natively: New File / head -c + fsync" $(ratios core_newfile seconds copy_flush | stats)
  printf '%-46s %10s %10s %10s\n' "core natively: OverWrite / tail+truncate+sync" $(ratios core_overwrite seconds truncate | stats)
  printf '%-46s %10s %10s %10s\n' "core natively: 1000 small / head -c + fsync" $(ratios core_small seconds small_floor | stats)
  echo
  echo "Throughput (kept bytes / median time): New File $(rate "$total_kept" "$(series seconds_to_box newfile | med)"), head -c + fsync $(rate "$total_kept" "$(plain copy_flush | med)"), head -c $(rate "$total_kept" "$(plain copy | med)")"
  echo "Per file: OverWrite $(awk -v s="$(series seconds_to_box overwrite | med)" -v n="${#names[@]}" 'BEGIN { printf "%.2f ms", s * 1000 / n }'), tail + truncate + sync $(awk -v s="$(plain truncate | med)" -v n="${#names[@]}" 'BEGIN { printf "%.2f ms", s * 1000 / n }')"
  echo
  for mode in newfile overwrite; do
    f=$results/$mode.1
    peak=$(value "$f" after_peak_working_set) base=$(value "$f" before_peak_working_set)
    echo "Peak memory, $mode: peak working set $(mib "$peak"), $(mib $((peak - base))) above the $(mib "$base") before the batch (largest image $(mib "$largest")); peak pagefile $(mib "$(value "$f" after_peak_pagefile)")"
  done
  echo
  echo "Targets (medians):"
  target() { # label value limit unit
    awk -v l="$1" -v v="$2" -v t="$3" -v u="$4" 'BEGIN { printf "  %-52s %8.3f%s <= %s%s  %s\n", l, v, u, t, u, (v <= t ? "met" : "missed") }'
  }
  target "New File / head -c + fsync" "$(ratios newfile seconds_to_box copy_flush | med)" 1.0 ""
  target "OverWrite / tail + truncate + sync" "$(ratios overwrite seconds_to_box truncate | med)" 1.0 ""
  target "1000 small images, New File / head -c + fsync" "$(ratios small seconds_to_box small_floor | med)" 1.2 ""
  target "empty batch less the closing box alone, seconds" "$(for r in $(seq "$runs"); do awk -v e="$(value "$results/empty.$r" seconds_to_box)" -v b="$(value "$results/box.$r" seconds_to_box)" 'BEGIN { print e - b }'; done | med)" 0.010 ""
  for mode in newfile overwrite small; do
    f=$results/$mode.1
    target "peak working set above the start, $mode, MiB" "$(awk -v p="$(value "$f" after_peak_working_set)" -v b="$(value "$f" before_working_set)" 'BEGIN { print (p - b) / 1048576 }')" 16 ""
  done
  target "core natively: New File / head -c + fsync" "$(ratios core_newfile seconds copy_flush | med)" 1.0 ""
  target "core natively: OverWrite / tail+truncate+sync" "$(ratios core_overwrite seconds truncate | med)" 1.0 ""
  for mode in newfile overwrite; do
    f=$results/core_$mode.1
    target "core natively: peak RSS above the start, $mode, MiB" "$(awk -v p="$(value "$f" peak_rss_after)" -v b="$(value "$f" peak_rss_before)" 'BEGIN { print (p - b) / 1048576 }')" 16 ""
  done
  echo
  echo "Operation by operation, on $largest_name:"
  sed 's/^phase_//; s/=/ /' "$results/probe" | awk '{ printf "  %-36s %s s\n", $1, $2 }'
  echo "Small-file calls (average of 300, ms each):"
  sed 's/^op_//; s/_ms=/ /' "$results/ops" | awk '{ printf "  %-36s %s ms\n", $1, $2 }'
  echo "The bar's position sent from the batch's thread, waited for (average of 1000): $(value "$results/bar" op_bar_send_ms) ms"
} | tee "$build/bench-results.txt"
echo
echo "bench: results also in $build/bench-results.txt"
