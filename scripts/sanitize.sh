#!/usr/bin/env bash
# The native build again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# every native test in it: scripts/sanitize.sh BUILD_DIR. Any report fails a test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1/asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROMTRIM_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build" && ctest --output-on-failure -j "$(nproc)"
