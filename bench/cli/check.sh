#!/usr/bin/env bash
# The benchmark of romtrim check over many small images:
#   bash bench/cli/check.sh [BUILD_DIR] [RUNS] [OTHER_ROMTRIM]
#
# Builds romtrim natively, makes 100,000 images of 16 to 64 KiB (half DS with a valid
# header, half GBA) in 4 folders on the real disk under /var/tmp, and times with
# hyperfine `romtrim check` of the 4 folders at -j 1 and at the default -j against
# reading every file whole with cat at the same parallelism
# (find -print0 | xargs -0 -P N -n 1000 cat). A warm-cache bench: nothing is dropped
# from the page cache; every file is read once before the timings, and each command
# has a warm-up run. ROMTRIM_CHECK_PER_FOLDER sets another count per folder. OTHER_ROMTRIM, where given (an older build), is timed in the same
# run for a before and after. Prints each median (min-max), each ratio of medians
# with its target (<= 1.5) met or missed, the range of the ratios run by run, and the
# load average before and after. Removes the images after. Not part of the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build-cli-bench}
runs=${2:-10}
other=${3:-}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
if [ "$(id -u)" -eq 0 ]; then bash "$here/scripts/setup.sh"; fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 --target romtrim romtrim_bench_images >/dev/null
romtrim=$build/cli/romtrim
jobs=$(nproc)
[ "$jobs" -gt 16 ] && jobs=16  # romtrim's own default: one worker per core, at most 16

work=$(mktemp -d "${ROMTRIM_BENCH_ROOT:-/var/tmp}/romtrim-check-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
folders=""
for f in a b c d; do
  mkdir "$work/$f"
  "$build/bench/cli/romtrim_bench_images" --many "${ROMTRIM_CHECK_PER_FOLDER:-25000}" "$work/$f" >/dev/null
  folders="$folders '$work/$f'"
done
images=$(find "$work" -type f | wc -l)
find "$work" -type f -print0 | xargs -0 -P "$jobs" -n 1000 cat >/dev/null  # into the page cache

cat_floor() { echo "find '$work' -type f -print0 | xargs -0 -P $1 -n 1000 cat >/dev/null"; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
hf() { hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/$1.json" "${@:2}" >/dev/null; }
hf one -n "romtrim check -j 1" "$romtrim check -j 1 $folders >/dev/null" -n "cat, one at a time" "$(cat_floor 1)" \
  ${other:+-n "other romtrim check -j 1" "$other check -j 1 $folders >/dev/null"}
hf many -n "romtrim check" "$romtrim check $folders >/dev/null" -n "cat, $jobs at a time" "$(cat_floor "$jobs")" \
  ${other:+-n "other romtrim check" "$other check $folders >/dev/null"}
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Per case: the median (min-max) of each command, the ratio of the medians, and the
# range of the ratios of the runs paired in order (how much the noise moves it).
python3 - "$work" "$runs" "$images" "$jobs" "$load_before" "$load_after" <<'EOF'
import json, statistics, sys
work, runs, images, jobs, before, after = sys.argv[1:]
def times(name, i):
    return json.load(open(f"{work}/{name}.json"))["results"][i]["times"]
def cell(t):
    return f"{statistics.median(t):.3f} ({min(t):.3f}-{max(t):.3f})"
print(f"seconds, median (min-max) of {runs} runs, warm cache; {images} images in 4 folders")
print("| case | romtrim check | cat | romtrim / cat; target <= 1.5 | ratio run by run |")
print("|---|---|---|---|---|")
for name, label in (("one", "-j 1"), (("many", f"-j {jobs} (default)"))):
    ours, floor = times(name, 0), times(name, 1)
    ratio = statistics.median(ours) / statistics.median(floor)
    paired = [a / b for a, b in zip(ours, floor)]
    verdict = "met" if ratio <= 1.5 else "missed"
    print(f"| {label} | {cell(ours)} | {cell(floor)} | {ratio:.2f}: {verdict} | {min(paired):.2f}-{max(paired):.2f} |")
    data = json.load(open(f"{work}/{name}.json"))["results"]
    if len(data) > 2:
        other = data[2]["times"]
        print(f"| {label}, the other romtrim | {cell(other)} | | {statistics.median(other) / statistics.median(floor):.2f} | |")
print(f"load average before: {before}; after: {after}")
EOF
