#!/usr/bin/env bash
# Checks that the console program holds none of the dialog's code: no class of its
# framework (CFile, CString, CWnd, ...) and not its ANSI boundary, only the file back
# end both programs share. The dialog program itself must show them (else the names
# looked for are stale).
# usage: NoDialogCode.sh NM CONSOLE_EXE DIALOG_EXE
set -euo pipefail
nm=$1
dialog_code='(^| )(CFile|CString|CWnd|CDialog|CWinApp|AnsiFiles)(::|\b)'
found=$("$nm" -C "$2" | grep -E "$dialog_code" || true)
if [ -n "$found" ]; then
  echo "$(basename "$2") holds dialog code:"
  head -5 <<<"$found"
  exit 1
fi
shown=$("$nm" -C "$3" | grep -cE "$dialog_code" || true)
if [ "$shown" -eq 0 ]; then
  echo "$(basename "$3") shows none of the names looked for"
  exit 1
fi
