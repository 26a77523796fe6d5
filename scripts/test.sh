#!/usr/bin/env bash
# Sets everything up and runs every test: scripts/test.sh [BUILD_DIR] [ctest arguments...]
# The native tests (BUILD_DIR/native) run first, then the Windows tests under Wine.
#
# As root it installs what is missing, then runs the build and the tests as an
# ordinary user (Wine enforces read-only files only for a user who is not root),
# with a small full tmpfs for the disk-full tests, a folder holding another user's
# file and btrfs and XFS loop file systems for the clone tests; then, as root, the
# tests that mount their own (CliCacheMounts). Xvfb serves the window tests.
# ROMTRIM_SANITIZE=1 also runs the native tests under ASan+UBSan,
# ROMTRIM_FUZZ_SECONDS=N the fuzzers, N seconds together (as .ci/run does).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
test_user=romtrim-test

if [ "$(id -u)" -eq 0 ]; then
  bash "$here/scripts/setup.sh"
  id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"

  src=$here
  if ! runuser -u "$test_user" -- test -r "$here/CMakeLists.txt"; then
    # The tree is out of the test user's reach: test a copy of it.
    src=/var/tmp/romtrim-src
    rm -rf "$src" && mkdir -p "$src"
    (cd "$here" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$src"
    chown -R "$test_user" "$src"
    build=/var/tmp/romtrim-build
  fi
  mkdir -p "$build"
  chown -R "$test_user" "$build"

  # A real full disk: a 2 MiB tmpfs the test user owns.
  full=$(mktemp -d /tmp/romtrim-full.XXXXXX)
  clones=$(mktemp -d /tmp/romtrim-clone.XXXXXX)
  shared=$(mktemp -d /tmp/romtrim-shared.XXXXXX)
  readonly_dir=$(mktemp -d /tmp/romtrim-readonly.XXXXXX)
  unmount_all() {
    mountpoint -q "$full" && umount "$full"
    rmdir "$full"
    if mountpoint -q "$readonly_dir"; then umount "$readonly_dir"; fi
    rmdir "$readonly_dir"
    for fs in btrfs xfs; do
      if mountpoint -q "$clones/$fs"; then umount "$clones/$fs"; fi
    done
    rm -rf "$clones" "$shared"
  }
  trap unmount_all EXIT
  mount -t tmpfs -o size=2m,mode=0755 tmpfs "$full"
  chown "$test_user" "$full"
  # A read-only mount, for the dry run's cases of an output that cannot be made there.
  readonly_env=()
  if mount -t tmpfs -o size=64k,mode=0777,ro tmpfs "$readonly_dir" 2>/dev/null; then
    readonly_env=("ROMTRIM_READONLY_DIR=$readonly_dir")
  else
    echo "test.sh: no read-only mount here: its dry-run cases are left out" >&2
  fi
  # File systems that share extents between files, for the clone tests: a sparse image
  # file each, loop-mounted. Where they cannot be made or mounted the tests skip.
  chmod 0755 "$clones"  # the test user goes through it to the mounts
  clone_dirs=()
  for fs in btrfs xfs; do
    truncate -s 320M "$clones/$fs.img" && mkdir "$clones/$fs"
    if "mkfs.$fs" -q "$clones/$fs.img" >/dev/null 2>&1 &&
      mount -o loop "$clones/$fs.img" "$clones/$fs" 2>/dev/null; then
      chown "$test_user" "$clones/$fs"
      clone_dirs+=("ROMTRIM_${fs^^}_DIR=$clones/$fs")
    else
      echo "test.sh: no $fs loop file system here: its clone tests are skipped" >&2
    fi
  done
  # A folder both may write, with a file of root's in it: another user's, to the test user.
  chmod 0777 "$shared"
  printf 'root owns this file\n' >"$shared/planted.doc"
  status=0
  runuser -u "$test_user" -- env ROMTRIM_FULL_UNIX="$full" ROMTRIM_SHARED_UNIX="$shared" "${clone_dirs[@]}" "${readonly_env[@]}" \
    CI="${CI:-}" ROMTRIM_SANITIZE="${ROMTRIM_SANITIZE:-}" ROMTRIM_FUZZ_SECONDS="${ROMTRIM_FUZZ_SECONDS:-}" \
    bash "$src/scripts/test.sh" "$build" "$@" || status=$?
  # The tests that mount file systems of their own (the digest cache on squashfs images
  # swapped under one loop device) need root: the user's run skips them, this runs them.
  cli_tests=$build/native/tests/cli/cli_tests
  if [ -x "$cli_tests" ]; then
    "$cli_tests" --gtest_filter='CliCacheMounts.*' || status=$?
  fi
  exit $status
fi

# From here on: an ordinary user.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -n "${ROMTRIM_FULL_UNIX:-}" ] && export ROMTRIM_FULL_DIR="Z:${ROMTRIM_FULL_UNIX//\//\\}"

# The native build first: the core and the command line with the POSIX back end.
native=$build/native
cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)"
native_status=0
(cd "$native" && ctest --output-on-failure -j "$(nproc)" "$@") || native_status=$?
if [ -n "${ROMTRIM_SANITIZE:-}" ]; then
  bash "$here/scripts/sanitize.sh" "$build" || native_status=$?
fi
if [ -n "${ROMTRIM_FUZZ_SECONDS:-}" ]; then
  bash "$here/scripts/fuzz.sh" "$build" "$ROMTRIM_FUZZ_SECONDS" || native_status=$?
fi

cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DROMTRIM_WINEPREFIX="$WINEPREFIX" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The display first: the prefix's desktop process keeps the display it was started with.
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
. "$here/scripts/xvfb.sh"
start_xvfb
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
# One server and its services for the whole run, started apart from ctest's pipes:
# a service started by the first test would hold its output open and stall ctest.
wineserver -p >/dev/null 2>&1 || true  # 2 when the server of a fresh prefix still runs
wineboot >/dev/null 2>&1 </dev/null
# No window manager runs on this display: Wine would wait 2 s for one to take every
# managed window that goes away (each box, each dialog), which is most of the suite's
# time and nothing of the program's. Unmanaged, Wine places and focuses them itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
exit $native_status
