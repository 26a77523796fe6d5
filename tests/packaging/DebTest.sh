#!/usr/bin/env bash
# Builds the Debian package from a native build folder, as a packager would, and checks
# it: the files Debian expects, a stripped binary, and lintian with no error or warning.
# usage: DebTest.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Under the strictest umask a packager may have: the package's modes must not follow it.
(umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out") >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
deb=$(echo "$out"/romtrim_*.deb)
[ -f "$deb" ] || { echo "no package made"; exit 1; }

status=0
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/romtrim ./usr/share/doc/romtrim/copyright ./usr/share/doc/romtrim/changelog.gz \
            ./usr/share/man/man1/romtrim.1.gz ./usr/share/bash-completion/completions/romtrim; do
  grep -qx -- "$path" <<<"$listing" || { echo "missing from the package: $path"; status=1; }
done

dpkg-deb -x "$deb" "$out/root"
if ! file "$out/root/usr/bin/romtrim" | grep -q ', stripped'; then
  echo "usr/bin/romtrim is not stripped"
  status=1
fi
gzip -t "$out/root/usr/share/doc/romtrim/changelog.gz" || status=1
"$out/root/usr/bin/romtrim" --version | grep -q '^romtrim ' || { echo "the packaged romtrim does not run"; status=1; }

# The libraries it links, and the system's libarchive where it loads that one when it
# meets an archive; where it links its own (and zstd), their copyright is told, and the
# system's libarchive is not needed.
depends=$(dpkg-deb -f "$deb" Depends)
libraries="libc6 libsqlite3-0 libarchive13"
copyright=$out/root/usr/share/doc/romtrim/copyright
if grep -q '^Files: libarchive (linked in)' "$copyright"; then
  libraries="libc6 libsqlite3-0 liblzma5 libbz2-1.0"
  grep -q "libarchive13" <<<"$depends" && { echo "the package depends on libarchive13, which it links: $depends"; status=1; }
  grep -q '^Files: zstd (linked in)' "$copyright" || { echo "the copyright does not tell zstd's"; status=1; }
  grep -q 'Truncated zstd file body' < <(strings "$out/root/usr/bin/romtrim") ||
    { echo "the packaged romtrim holds no libarchive of its own"; status=1; }
fi
for library in $libraries; do
  grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library: $depends"; status=1; }
done

# The description tells every command, verify and its DATs too.
description=$(dpkg-deb -f "$deb" Description)
for word in trim restore verif DAT; do
  grep -q "$word" <<<"$description" || { echo "the package's description does not say \"$word\""; status=1; }
done

if command -v lintian >/dev/null; then
  # Every tag of error or warning level fails; information and pedantic tags do not.
  tags=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
  if [ -n "$tags" ]; then
    echo "lintian:"
    echo "$tags"
    status=1
  fi
else
  echo "lintian is not installed: the package's checks ran without it"
fi
exit $status
