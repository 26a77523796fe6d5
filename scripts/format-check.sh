#!/usr/bin/env bash
# Fails when a tracked .cpp or .h file is not as the root .clang-format has it:
#   scripts/format-check.sh
# clang-format-14 --dry-run -Werror over each file; the files it would change, and how,
# are printed. .ci/run calls it before the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
command -v clang-format-14 >/dev/null || { echo "format-check.sh: clang-format-14 is not installed" >&2; exit 2; }

# The tracked files; outside a git checkout (a copy of the tree), every such file but the builds'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
unformatted=0
for file in "${files[@]}"; do
  if ! clang-format-14 --dry-run -Werror "$file" 2>/dev/null; then
    # The first places it would change (sed reads to the end: no broken pipe).
    clang-format-14 --dry-run "$file" 2>&1 | sed -n '1,12p' >&2 || true
    echo "format-check.sh: $file is not formatted (clang-format-14 -i $file)" >&2
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -gt 0 ]; then
  echo "format-check.sh: $unformatted of ${#files[@]} files not formatted" >&2
  exit 1
fi
echo "format-check.sh: ${#files[@]} files formatted"
