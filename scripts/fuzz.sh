#!/usr/bin/env bash
# The core's fuzzer for a bounded time: scripts/fuzz.sh BUILD_DIR [SECONDS]. Needs
# clang-14 (with its runtime, libclang-rt-14-dev); without it, says so and passes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1/fuzz
seconds=${2:-60}
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: no clang++-14, not run"
  exit 0
fi
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROMTRIM_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
corpus=$build/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
"$build/tests/fuzz/make_seeds" "$corpus"
"$build/tests/fuzz/core_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"
