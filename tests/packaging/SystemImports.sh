#!/usr/bin/env bash
# Checks that each Windows program imports system DLLs only: the DLLs every Windows has
# in its system folder. A mingw runtime or library DLL would have to be shipped beside it.
# usage: SystemImports.sh OBJDUMP FILE...
set -euo pipefail
objdump=$1
shift
system_dll='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|ole32|oleaut32|shlwapi|ws2_32|msvcrt)\.dll$'
status=0
for file in "$@"; do
  program=$(basename "$file")
  imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  [ -n "$imports" ] || { echo "$program: no import table read"; status=1; }
  for dll in $imports; do
    if ! tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -qE "$system_dll"; then
      echo "$program imports $dll, which is not a system DLL"
      status=1
    fi
  done
done
exit $status
