#!/usr/bin/env bash
# Runs the README's first command on a fresh Debian 12, as a new user would (as root):
# in a chroot of a minimal system (debootstrap --variant=minbase bookworm) holding a
# copy of this tree, `bash scripts/romtrim.sh --help` (it installs the command line's
# packages, builds and runs it), then `romtrim check` of a DS image written here. A
# package missing from scripts/packages.txt fails the build in there, and this step.
#   scripts/fresh-system.sh
# The base system is kept as a tarball in $ROMTRIM_CI_CACHE (/var/cache/romtrim-ci), so
# a second run unpacks it in place of downloading it. The archive is the one this
# machine's apt reads (its URIs line in /etc/apt/sources.list.d), found at run time.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-system.sh: run it as root (chroot, mount)" >&2; exit 2; }
bash "$here/scripts/packages.sh" install ci

cache=${ROMTRIM_CI_CACHE:-/var/cache/romtrim-ci}
base=$cache/bookworm-minbase.tar
# The URIs of the stanza whose suites hold bookworm itself (not its security archive).
mirror=$(awk 'BEGIN { RS = "" }
  { uris = ""; main = 0
    n = split($0, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, /[ \t]+/)
      if (f[1] == "URIs:") uris = f[2]
      if (f[1] == "Suites:") for (j = 2; j in f; j++) if (f[j] == "bookworm") main = 1
    }
    if (main && uris != "") { print uris; exit }
  }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || { echo "fresh-system.sh: no bookworm archive in /etc/apt/sources.list.d/*.sources" >&2; exit 2; }

root=$(mktemp -d /var/tmp/romtrim-fresh.XXXXXX)
# A root directory as any system's (mktemp makes it 0700): apt's own user (_apt) reads
# /etc/resolv.conf through it, man-db its library. The tarball keeps this mode.
chmod 0755 "$root"
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Only once nothing is mounted under it: never delete through a bind of /dev.
  if ! grep -q " $root/" /proc/self/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT

# Kept whole or not at all, by a name of its own while it is written.
keep_base() {
  local part
  part=$(mktemp "$base.XXXXXX")
  tar -cf "$part" -C "$root" . && chmod 0644 "$part" && mv "$part" "$base"
}
start=$SECONDS
if [ -f "$base" ]; then
  tar -xf "$base" -C "$root"
  chmod 0755 "$root"
  echo "fresh-system.sh: the base system from $base"
  # One kept with a 0700 root (as made before), unpacked as it is, leaves apt unable
  # to resolve names: mended once.
  if [ "$(tar -tvf "$base" | sed -n 1p | cut -c1-10)" != drwxr-xr-x ]; then
    keep_base
    echo "fresh-system.sh: $base kept again with a root of mode 0755"
  fi
else
  log=$root.debootstrap.log
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1; then
    tail -20 "$log" >&2
    echo "fresh-system.sh: debootstrap failed (all of it in $log)" >&2
    exit 1
  fi
  rm -f "$log"
  mkdir -p "$cache"
  chmod 0755 "$root"  # debootstrap leaves it as it found it
  keep_base
  echo "fresh-system.sh: the base system made by debootstrap, kept as $base"
fi
echo "fresh-system.sh: base system ready in $((SECONDS - start)) s"

# The machine's archive and how apt reaches it: its sources (in place of debootstrap's
# one line), the Acquire settings, name resolution.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
for conf in /etc/apt/apt.conf.d/*; do
  if ! grep -v '^[[:space:]]*\(//.*\)\?$' "$conf" | grep -qv '^[[:space:]]*Acquire::'; then
    cp "$conf" "$root/etc/apt/apt.conf.d/"
  fi
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

for fs in proc sys dev; do
  case $fs in
  proc) mount -t proc proc "$root/proc" ;;
  sys) mount -t sysfs sysfs "$root/sys" ;;
  dev) mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" ;;
  esac
  mounted+=("$root/$fs")
done
# Terminals (the progress bar's tests need one): a devpts of its own where the host's
# /dev brought none.
if ! mountpoint -q "$root/dev/pts"; then
  mkdir -p "$root/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  mounted+=("$root/dev/pts")
  touch "$root/dev/ptmx" 2>/dev/null || true
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mounted+=("$root/dev/ptmx")
fi

# The clone, without build folders.
mkdir -p "$root/root/romtrim"
(cd "$here" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$root/root/romtrim"

# A DS image that keeps 0x4000 of its 0x8000 bytes: header CRC-16/MODBUS of
# 0x000..0x15D at 0x15E, logo CRC 0xCF56, used size at 0x80, the rest 0xFF.
python3 - "$root/root/game.nds" <<'PY'
import struct, sys
image = bytearray(b"\xff" * 0x8000)
image[0:0x200] = bytes(0x200)
image[0:12] = b"FRESHSYSTEM\0"
image[12:16] = b"AFSE"
struct.pack_into("<I", image, 0x80, 0x4000)
struct.pack_into("<H", image, 0x15C, 0xCF56)  # the logo CRC of every bootable image
crc = 0xFFFF
for b in image[:0x15E]:
    crc ^= b
    for _ in range(8):
        crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
struct.pack_into("<H", image, 0x15E, crc)
open(sys.argv[1], "wb").write(image)
PY

in_chroot() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    chroot "$root" /bin/bash -c "$1"
}
start=$SECONDS
if ! in_chroot 'cd /root/romtrim && bash scripts/romtrim.sh --help' >"$root.help" 2>&1; then
  cat "$root.help" >&2; rm -f "$root.help"
  echo "fresh-system.sh: bash scripts/romtrim.sh --help failed on a fresh Debian 12" >&2
  exit 1
fi
grep -q '^Usage: romtrim' "$root.help" || { cat "$root.help" >&2; rm -f "$root.help"; echo "fresh-system.sh: no usage from romtrim --help" >&2; exit 1; }
rm -f "$root.help"
echo "fresh-system.sh: bash scripts/romtrim.sh --help: built and ran in $((SECONDS - start)) s"
report=$(in_chroot 'cd /root && romtrim/build-romtrim/cli/romtrim check game.nds' 2>&1) || {
  echo "$report" >&2; echo "fresh-system.sh: romtrim check failed" >&2; exit 1; }
echo "$report"
case $report in "would trim"*game.nds*) ;; *) echo "fresh-system.sh: romtrim check did not say \"would trim\"" >&2; exit 1 ;; esac
echo "fresh-system.sh: ok"
