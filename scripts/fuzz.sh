#!/usr/bin/env bash
# The fuzzers for a bounded time together: scripts/fuzz.sh BUILD_DIR [SECONDS], split
# evenly between them: the core's, then the command line's readers of untrusted bytes
# (clrmamepro's text, DAT files, archives). Each starts from its seeds and the inputs
# that once broke a rule (tests/fuzz/regressions/TARGET), which it runs first. Needs
# clang-14 (with its runtime, libclang-rt-14-dev); without it, says so and passes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1/fuzz
seconds=${2:-60}
targets=(core clrmamepro dat archive)
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: no clang++-14, not run"
  exit 0
fi
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROMTRIM_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_seeds "${targets[@]/%/_fuzz}"
corpus=$build/corpus
rm -rf "$corpus"
mkdir -p "${targets[@]/#/$corpus/}"
"$build/tests/fuzz/make_seeds" "$corpus/core"
cp "$here"/tests/fuzz/seeds/dat/* "$corpus/clrmamepro/"
cp "$here"/tests/fuzz/seeds/dat/* "$corpus/dat/"
bash "$here/tests/fuzz/MakeArchiveSeeds.sh" "$here/tests/fuzz/seeds/dat" "$corpus/archive"
each=$((seconds / ${#targets[@]}))
[ "$each" -gt 0 ] || each=1
# The DAT and archive fuzzers read real files: a folder of their own below this one.
export TMPDIR=$build/tmp
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
status=0
for target in "${targets[@]}"; do
  regressions=$here/tests/fuzz/regressions/$target
  [ -d "$regressions" ] && cp "$regressions"/* "$corpus/$target/"
  echo "fuzz: $target for $each s"
  "$build/tests/fuzz/${target}_fuzz" -max_total_time="$each" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$corpus/$target" || status=$?
done
exit $status
