#!/usr/bin/env bash
# Installs what building and testing the program needs on Debian 12 (run as root):
# scripts/setup.sh [SECTION...], every section of scripts/packages.txt when none is named.
# Safe to run again: it installs only what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The sections of scripts/packages.txt named (cli, deb, windows, tests, bench, ci), or all.
bash "$here/scripts/packages.sh" install "$@"
# romtrim's own libarchive (Debian 12's reads no zstd in 7z), built from Debian 13's sources.
if [ $# -eq 0 ] || [[ " $* " == *" cli "* ]]; then bash "$here/scripts/mingw-libs.sh" --native; fi
# The Windows build's libraries that Debian has only as sources, built for mingw.
if [ $# -eq 0 ] || [[ " $* " == *" windows "* ]]; then bash "$here/scripts/mingw-libs.sh"; fi

# Double-byte path tests run under the Chinese (GBK) ANSI code page.
if command -v locale-gen >/dev/null && ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
