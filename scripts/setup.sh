#!/usr/bin/env bash
# Installs what building and testing the program needs on Debian 12 (run as root).
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(cmake make g++ g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
          wine wine32:i386 wine64 xvfb xdotool imagemagick x11-utils locales googletest fonts-wqy-microhei fonts-wine
          libcli11-dev nlohmann-json3-dev hyperfine
          libpugixml-dev zlib1g-dev libssl-dev libz-mingw-w64-dev libgcrypt-mingw-w64-dev
          btrfs-progs xfsprogs lintian help2man bash-completion clang-14 libclang-rt-14-dev llvm-14
          libarchive-zip-perl man-db dpkg-dev
          libarchive-dev libsqlite3-dev tcl libarchive-tools)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
bash "$(dirname "${BASH_SOURCE[0]}")/mingw-libs.sh"  # the Windows build's libraries Debian has only as sources

# Double-byte path tests run under the Chinese (GBK) ANSI code page.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
