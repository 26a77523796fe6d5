#!/usr/bin/env bash
# Builds the libraries the programs link that Debian 12 does not package as needed: from
# Debian's own source packages, static. For Windows (the default) with the mingw
# toolchain, every library Debian packages only for the host; natively (--native)
# libarchive 3.7 and libzstd from Debian 13's sources, which romtrim links in because
# Debian 12's libarchive 3.6.2 reads no zstd 7z and fails zstd zip entries at their end.
# Each goes into CACHE/NAME-VERSION (CACHE/native/NAME-VERSION natively: include/, lib/,
# lib/cmake/), keyed by the source version the package lists name (the machine's own,
# or Debian 13's Sources index kept in CACHE/trixie), and CACHE/current/NAME
# (CACHE/native/current/NAME) points at the one in use: cmake/i686-w64-mingw32.cmake
# and cmake/ThirdParty.cmake look there. A library already built for that version is
# not built again, and when none is missing nothing is fetched. One run at a time (a
# lock in CACHE); what a run fetches and unpacks stays in a folder of its own.
# Run as root (scripts/setup.sh calls it): mingw-libs.sh [--native] [CACHE]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=
if [ "${1:-}" = --native ]; then native=1 && shift; fi
cache=${1:-/var/cache/romtrim-mingw}
# Where this run's libraries go: CACHE itself for Windows, CACHE/native for the host.
libs=$cache${native:+/native}
target_name=i686-w64-mingw32
[ -z "$native" ] || target_name="the host"
toolchain=$here/cmake/i686-w64-mingw32.cmake
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
mingw=/usr/i686-w64-mingw32

mkdir -p "$cache/current" "$libs/current"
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

# Debian 13's (trixie's) source packages, from the archive that holds this machine's
# bookworm (its stanza copied, the suite changed; its security archive left out): only
# the Sources index, never a binary package. The index is kept in CACHE/trixie, so the
# version a library is keyed by is read from disk; it is fetched when missing, and
# again when the version it names is no longer in the archive.
trixie_apt=()
trixie_lists() {
  local d=$cache/trixie
  trixie_apt=(-o "Dir::Etc::sourcelist=$d/src.list" -o "Dir::Etc::sourceparts=$d/parts" -o "Dir::State::Lists=$d/lists")
  [ "${1:-}" != update ] && [ -e "$d/.updated" ] && return
  rm -rf "$d" && mkdir -p "$d/parts" "$d/lists/partial"
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /\nSuites:[^\n]*bookworm( |\n|$)/' |
    sed -e 's/^Types: deb$/Types: deb-src/' -e 's/^Suites: .*/Suites: trixie/' >"$d/parts/trixie.sources"
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) bookworm \(.*\)$/deb-src \1\2 trixie \3/p' >"$d/src.list"
  [ -s "$d/parts/trixie.sources" ] || [ -s "$d/src.list" ] ||
    { echo "mingw-libs.sh: no bookworm archive in the apt sources" >&2; return 1; }
  apt-get "${trixie_apt[@]}" update -q && touch "$d/.updated"
}
# (Called in this shell, not in a $(...): it sets trixie_apt.)
trixie_version() {
  apt-cache "${trixie_apt[@]}" showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# The source tree of SOURCE=VERSION, unpacked into a new folder in WORK; its path.
fetch_source() {
  local work=$1 source=$2 version=$3 suite=$4
  shift 4
  rm -rf "$work" && mkdir -p "$work"
  ! id _apt >/dev/null 2>&1 || chown _apt "$work"  # apt fetches as its own user
  if [ "$suite" = trixie ]; then
    (cd "$work" && apt-get "${trixie_apt[@]}" source -q "$source=$version" >/dev/null) || return 1
  else
    (cd "$work" && apt-get "${src_apt[@]}" source -q "$source=$version" >/dev/null) || return 1
  fi
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# library NAME SOURCE BINARY|trixie BUILDER [ARGUMENTS...]: NAME from Debian's source
# package SOURCE, at the version the binary package BINARY is built from (or Debian
# 13's, for "trixie"), unless it is built already: BUILDER TREE PREFIX [ARGUMENTS...]
# builds the unpacked tree into PREFIX.
library() {
  local name=$1 source=$2 binary=$3 builder=$4
  shift 4
  local version suite=bookworm
  if [ "$binary" = trixie ]; then
    suite=trixie
    trixie_lists >&2
    version=$(trixie_version "$source")
  else
    version=$(source_version "$binary")
  fi
  [ -n "$version" ] || { echo "mingw-libs.sh: no version of $source in the package lists" >&2; return 1; }
  local prefix=$libs/$name-$version$(patched "$name")
  if [ ! -e "$prefix/.built" ]; then
    echo "mingw-libs.sh: building $name $version for $target_name" >&2
    local start=$SECONDS tree
    [ "$suite" = trixie ] || source_lists >&2
    if ! tree=$(fetch_source "$run/$name" "$source" "$version" "$suite"); then
      # The kept index names a version the archive has replaced: read it anew.
      [ "$suite" = trixie ] || return 1
      trixie_lists update >&2
      version=$(trixie_version "$source")
      prefix=$libs/$name-$version$(patched "$name")
      tree=$(fetch_source "$run/$name" "$source" "$version" "$suite") || return 1
    fi
    [ -n "$tree" ] || { echo "mingw-libs.sh: no source tree of $source $version" >&2; return 1; }
    rm -rf "$prefix"
    # The build's own output goes to a log, shown when it fails (a builder's steps are
    # chained with &&: errexit does not reach into a function tested with ||).
    { apply_patches "$name" "$tree" && "$builder" "$tree" "$prefix" "$@"; } >"$run/$name.log" 2>&1 || {
      tail -n 40 "$run/$name.log" >&2
      echo "mingw-libs.sh: building $name $version failed" >&2
      return 1
    }
    touch "$prefix/.built"
    rm -rf "$run/$name"
    echo "mingw-libs.sh: built $name in $((SECONDS - start)) s" >&2
  fi
  ln -sfn "../$(basename "$prefix")" "$libs/current/$name"
}

# Our own mends of a library's source (scripts/patches/NAME-*.patch, applied in order
# with -p1), which its folder's name carries: "+romtrim.HASH" of them, so a library is
# built anew when they change; nothing where there are none.
patched() {
  local files=("$here/scripts/patches/$1"-*.patch)
  [ -e "${files[0]}" ] || return 0
  echo "+romtrim.$(cat "${files[@]}" | sha256sum | cut -c1-8)"
}
apply_patches() {
  local patch
  for patch in "$here/scripts/patches/$1"-*.patch; do
    [ -e "$patch" ] || continue
    patch -d "$2" -p1 --forward <"$patch" || return 1
  done
}

# A library whose own build is CMake, static: with the project's toolchain for Windows
# (which also finds the libraries built before it here), position independent natively
# (romtrim is a PIE).
cmake_configure() {
  local tree=$1 prefix=$2 src=$1
  shift 2
  [ "${1:-}" = --source ] && src=$tree/$2 && shift 2
  local target=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DROMTRIM_MINGW_LIBS="$cache")
  [ -z "$native" ] || target=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)
  cmake -S "$src" -B "$tree/build" "${target[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}
cmake_build() {
  local tree=$1
  cmake_configure "$@" && cmake --build "$tree/build" -j "$jobs" && cmake --install "$tree/build"
}

# libzstd: its CMake build lives in build/cmake. Only the static library, one thread
# (the archive reader decompresses an entry on the worker's own).
zstd_build() {
  local tree=$1 prefix=$2
  cmake_configure "$tree" "$prefix" --source build/cmake -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_MULTITHREAD_SUPPORT=OFF &&
    cmake --build "$tree/build" -j "$jobs" && cmake --install "$tree/build"
}

# libarchive 3.7.4's zip reader fails a zstd entry at its end where the entry's last
# output fills its 128 KiB buffer exactly (every ROM image's size is a multiple of it):
# scripts/patches/libarchive-zip-zstd-end.patch mends it. libarchive builds every source
# twice, for its shared library and its static one: only the static one is built, and
# put in place by hand as libarchive.a.
libarchive_build() {
  local tree=$1 prefix=$2
  cmake_configure "$@" && cmake --build "$tree/build" -j "$jobs" --target archive_static &&
    mkdir -p "$prefix/include" "$prefix/lib" &&
    cp "$(find "$tree/build" -name 'libarchive*.a' | head -n 1)" "$prefix/lib/libarchive.a" &&
    cp "$tree/libarchive/archive.h" "$tree/libarchive/archive_entry.h" "$prefix/include/"
}

# What libarchive never needs here: its tools and tests, encryption (an encrypted entry
# is refused unread), the formats' other libraries, and the disk writer's ACLs and
# extended attributes.
libarchive_off=(-DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF
  -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_PCREPOSIX=OFF
  -DENABLE_PCRE2POSIX=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF)

if [ -n "$native" ]; then
  # romtrim's own libarchive: Debian 13's, with Debian 13's libzstd linked in; the
  # system's zlib, liblzma and libbz2 (shared: Debian 12 has them all), and glibc's
  # iconv for the CP437 names.
  library libzstd libzstd trixie zstd_build
  library libarchive libarchive trixie libarchive_build "${libarchive_off[@]}" \
    -DZSTD_INCLUDE_DIR="$libs/current/libzstd/include" -DZSTD_LIBRARY="$libs/current/libzstd/lib/libzstd.a" \
    -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_BZip2=ON -DENABLE_ICONV=ON
  exit 0
fi

# pugixml: the DAT reader of romtrim-cli.exe, as of romtrim natively.
library pugixml pugixml libpugixml-dev cmake_build -DPUGIXML_BUILD_TESTS=OFF

# liblzma: 7z's LZMA and LZMA2 for libarchive (its 32-bit Windows build uses the threads
# XP has).
library liblzma xz-utils liblzma-dev cmake_build

# libzstd: zstd inside .zip (method 93) and .7z, from Debian 13 as natively.
library libzstd libzstd trixie zstd_build

# libarchive (Debian 13's, for zstd in 7z): the .zip and .7z reader, with the mingw
# zlib linked static (its libz.dll.a would make the .exe need zlib1.dll), the liblzma
# and libzstd above; nothing else it could use.
library libarchive libarchive trixie libarchive_build "${libarchive_off[@]}" \
  -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a" \
  -DLIBLZMA_INCLUDE_DIR="$cache/current/liblzma/include" -DLIBLZMA_LIBRARY="$cache/current/liblzma/lib/liblzma.a" \
  -DZSTD_INCLUDE_DIR="$cache/current/libzstd/include" -DZSTD_LIBRARY="$cache/current/libzstd/lib/libzstd.a" \
  -DENABLE_ICONV=OFF -DENABLE_BZip2=OFF

# sqlite: the digest cache.
library sqlite sqlite3 libsqlite3-dev sqlite_build
