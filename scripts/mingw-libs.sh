#!/usr/bin/env bash
# Builds the libraries the Windows build links that Debian packages only for the host:
# from Debian's own source packages, with the mingw toolchain, static. Each goes into
# CACHE/NAME-VERSION (include/, lib/, lib/cmake/), keyed by the source version the
# machine's own package lists name, and CACHE/current/NAME points at the one in use
# (cmake/i686-w64-mingw32.cmake looks there). A library already built for that
# version is not built again, and when none is missing nothing is fetched. One run at a
# time (a lock in CACHE); what a run fetches and unpacks stays in a folder of its own.
# Run as root (scripts/setup.sh calls it): mingw-libs.sh [CACHE]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${1:-/var/cache/romtrim-mingw}
toolchain=$here/cmake/i686-w64-mingw32.cmake
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
mingw=/usr/i686-w64-mingw32

mkdir -p "$cache/current"
exec 9>"$cache/.lock"
flock 9
rm -rf "$cache"/run.*  # left by a run that was killed
run=$(mktemp -d "$cache/run.XXXXXX")
chmod 755 "$run"  # apt fetches into it as its own user
trap 'rm -rf "$run"' EXIT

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
  local d=$run/apt
  mkdir -p "$d/parts" "$d/lists/partial"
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
  if [ ! -e "$prefix/.built" ]; then
    echo "mingw-libs.sh: building $name $version for i686-w64-mingw32" >&2
    local start=$SECONDS
    source_lists
    local work=$run/$name
    rm -rf "$prefix" && mkdir -p "$work"
    ! id _apt >/dev/null 2>&1 || chown _apt "$work"  # apt fetches as its own user
    (cd "$work" && apt-get "${src_apt[@]}" source -q "$source=$version" >/dev/null)
    local tree
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    # The build's own output goes to a log, shown when it fails (a builder's steps are
    # chained with &&: errexit does not reach into a function tested with ||).
    "$builder" "$tree" "$prefix" "$@" >"$run/$name.log" 2>&1 || {
      tail -n 40 "$run/$name.log" >&2
      echo "mingw-libs.sh: building $name $version failed" >&2
      return 1
    }
    touch "$prefix/.built"
    rm -rf "$work"
    echo "mingw-libs.sh: built $name in $((SECONDS - start)) s" >&2
  fi
  ln -sfn "../$name-$version" "$cache/current/$name"
}

# A library whose own build is CMake, static, with the project's toolchain (which
# also finds the libraries built before it here).
cmake_configure() {
  local tree=$1 prefix=$2
  shift 2
  cmake -S "$tree" -B "$tree/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" -DROMTRIM_MINGW_LIBS="$cache" "$@"
}
cmake_build() {
  local tree=$1
  cmake_configure "$@" && cmake --build "$tree/build" -j "$jobs" && cmake --install "$tree/build"
}

# libarchive 3.6 builds every source twice, for its DLL and its static library, and
# installs both: only the static one is built, and put in place by hand.
libarchive_build() {
  local tree=$1 prefix=$2
  cmake_configure "$@" && cmake --build "$tree/build" -j "$jobs" --target archive_static &&
    mkdir -p "$prefix/include" "$prefix/lib" &&
    cp "$(find "$tree/build" -name libarchive_static.a)" "$prefix/lib/" &&
    cp "$tree/libarchive/archive.h" "$tree/libarchive/archive_entry.h" "$prefix/include/"
}

# SQLite's own build makes the amalgamation (sqlite3.c, with tclsh and tools it builds
# for the host); the library is then that one file, compiled for mingw: threadsafe (the
# workers share one cache), no extensions loaded from DLLs.
sqlite_build() {
  local tree=$1 prefix=$2
  (cd "$tree" && ./configure && make -j "$jobs" sqlite3.c) &&
    mkdir -p "$prefix/include" "$prefix/lib" &&
    i686-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 \
      -c "$tree/sqlite3.c" -o "$tree/sqlite3.o" &&
    i686-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$tree/sqlite3.o" &&
    cp "$tree/sqlite3.h" "$tree/sqlite3ext.h" "$prefix/include/"
}

# pugixml: the DAT reader of romtrim-cli.exe, as of romtrim natively.
library pugixml pugixml libpugixml-dev cmake_build -DPUGIXML_BUILD_TESTS=OFF

# liblzma: 7z's LZMA and LZMA2 for libarchive (its 32-bit Windows build uses the threads
# XP has).
library liblzma xz-utils liblzma-dev cmake_build

# libarchive: the .zip and .7z reader, with the mingw zlib linked static (its libz.dll.a
# would make the .exe need zlib1.dll) and the liblzma above; nothing else it could use.
library libarchive libarchive libarchive-dev libarchive_build \
  -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a" \
  -DLIBLZMA_INCLUDE_DIR="$cache/current/liblzma/include" -DLIBLZMA_LIBRARY="$cache/current/liblzma/lib/liblzma.a" \
  -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF \
  -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_ICONV=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
  -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF

# sqlite: the digest cache.
library sqlite sqlite3 libsqlite3-dev sqlite_build
