#!/usr/bin/env bash
# Builds the libraries the Windows build links that Debian packages only for the host:
# from Debian's own source packages, with the mingw toolchain, static. Each goes into
# CACHE/NAME-VERSION (include/, lib/, lib/cmake/), keyed by the source version the
# machine's own package lists name, and CACHE/current/NAME points at the one in use
# (cmake/i686-w64-mingw32.cmake looks there). A library already built for that
# version is not built again, and when none is missing nothing is fetched.
# Run as root (scripts/setup.sh calls it): mingw-libs.sh [CACHE]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${1:-/var/cache/romtrim-mingw}
toolchain=$here/cmake/i686-w64-mingw32.cmake
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# The version of the source package a binary package is built from: of the one
# installed (the native build links it), else of the one the machine's package lists
# offer. Both read from disk: no network.
source_version() {
  local installed
  installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Version}' "$1" 2>/dev/null || true)
  case "$installed" in
    ii*) echo "${installed##* }" && return ;;
  esac
  apt-cache show --no-all-versions "$1" 2>/dev/null | awk '
    /^Version:/ { version = $2 }
    /^Source:/ && NF == 3 { gsub(/[()]/, "", $3); source = $3 }
    END { print (source != "" ? source : version) }'
}

# The apt options that see Debian's source packages from the archives this machine
# already uses (their URIs lines copied from its own sources files), with lists of
# their own: the machine's apt set-up is left as it is. Updated once a run.
src_apt=()
source_lists() {
  [ ${#src_apt[@]} -gt 0 ] && return
  local d=$cache/apt
  rm -rf "$d" && mkdir -p "$d/parts" "$d/lists/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$d/parts/$(basename "$f")"
  done
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n 's/^deb \(.*\)$/deb-src \1/p' >"$d/src.list"
  src_apt=(-o "Dir::Etc::sourcelist=$d/src.list" -o "Dir::Etc::sourceparts=$d/parts" -o "Dir::State::Lists=$d/lists")
  apt-get "${src_apt[@]}" update -q
}

# library NAME SOURCE BINARY BUILDER [ARGUMENTS...]: NAME from Debian's source package
# SOURCE, at the version the binary package BINARY is built from, unless it is built
# already: BUILDER TREE PREFIX [ARGUMENTS...] builds the unpacked tree into PREFIX.
library() {
  local name=$1 source=$2 binary=$3 builder=$4
  shift 4
  local version
  version=$(source_version "$binary")
  [ -n "$version" ] || { echo "mingw-libs.sh: no version of $source in the package lists" >&2; return 1; }
  local prefix=$cache/$name-$version
  mkdir -p "$cache/current"
  if [ ! -e "$prefix/.built" ]; then
    echo "mingw-libs.sh: building $name $version for i686-w64-mingw32" >&2
    source_lists
    local work=$cache/work/$name-$version
    rm -rf "$work" "$prefix" && mkdir -p "$work"
    ! id _apt >/dev/null 2>&1 || chown _apt "$work"  # apt fetches as its own user
    (cd "$work" && apt-get "${src_apt[@]}" source -q "$source=$version" >/dev/null)
    local tree
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    "$builder" "$tree" "$prefix" "$@"
    touch "$prefix/.built"
    rm -rf "$work"
  fi
  ln -sfn "../$name-$version" "$cache/current/$name"
}

# A library whose own build is CMake, static, with the project's toolchain (which
# also finds the libraries built before it here).
cmake_build() {
  local tree=$1 prefix=$2
  shift 2
  cmake -S "$tree" -B "$tree/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DROMTRIM_MINGW_LIBS="$cache" "$@" >/dev/null
  cmake --build "$tree/build" -j "$jobs" >/dev/null
  cmake --install "$tree/build" >/dev/null
}

# pugixml: the DAT reader of romtrim-cli.exe, as of romtrim natively.
library pugixml pugixml libpugixml-dev cmake_build -DPUGIXML_BUILD_TESTS=OFF

# The source lists and trees are needed only while building.
rm -rf "$cache/apt" "$cache/work"
