#!/usr/bin/env bash
# Builds the Windows release from the Windows build folder, as cpack -G ZIP makes it,
# and checks what a user unzips: one folder with both programs, the licence and the
# README (with Windows line ends); both programs stripped and importing system DLLs only.
# usage: ZipTest.sh BUILD_DIR OBJDUMP VERSION
set -euo pipefail
build=$1
objdump=$2
version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
folder=RomTrim-$version-win32
zip=$out/$folder.zip
[ -f "$zip" ] || { echo "no $folder.zip made"; ls "$out"; exit 1; }

status=0
listing=$(cd "$out" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
wanted=$(printf '%s\n' "$folder/LICENSE" "$folder/README.txt" "$folder/RomTrim.exe" "$folder/romtrim-cli.exe" |
  LC_ALL=C sort)
[ "$listing" = "$wanted" ] || { echo "the zip holds:"; echo "$listing"; status=1; }
(cd "$out" && cmake -E tar xf "$zip")

for text in LICENSE README.txt; do
  grep -q $'\r$' "$out/$folder/$text" || { echo "$text has no Windows line ends"; status=1; }
done
grep -q 'MIT' "$out/$folder/LICENSE" || { echo "LICENSE is not the MIT licence"; status=1; }

bash "$(dirname "${BASH_SOURCE[0]}")/SystemImports.sh" "$objdump" "$out/$folder/RomTrim.exe" "$out/$folder/romtrim-cli.exe" ||
  status=1
for program in RomTrim.exe romtrim-cli.exe; do
  file=$out/$folder/$program
  if ! "$objdump" -t "$file" | grep -qx 'no symbols' || "$objdump" -h "$file" | grep -q '\.debug'; then
    echo "$program is not stripped"
    status=1
  fi
done
exit $status
