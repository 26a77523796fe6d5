#!/usr/bin/env bash
# The benchmark of romtrim verify: bash bench/cli/verify.sh [BUILD_DIR] [RUNS]
#
# Builds romtrim natively, makes the bench collection under /var/tmp, trims it into a
# second folder, and writes a DAT of the full images with crc32 and sha1sum. Then times
# with hyperfine, in one run, `romtrim verify` of the trimmed collection against that
# DAT beside `sha1sum` of the full images (both from the page cache; verify hashes the
# padding from memory, it never reads it), the load of a DAT of 60,000 entries, and two
# hostile DATs: 5 unknown images against 60,000 distinct sizes, and one image against
# 1,000 roms of its size and CRC-32 whose SHA-1s are all wrong. These hash every image
# (--no-cache). Then the same collection verified twice with the digest cache: the
# first run from an empty cache, the second answered from it. Then the collection kept
# as collectors keep it, each full image in a .zip of its own (deflate): `romtrim verify`
# of the zips beside `unzip -p | sha1sum` of each entry; and the peak memory
# (/usr/bin/time -v) of a trim of a 512 MiB entry, streamed, never held whole.
# Prints each figure against its target: met or missed. Not part of the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build-cli-bench}
runs=${2:-5}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
if [ "$(id -u)" -eq 0 ]; then bash "$here/scripts/setup.sh"; fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target romtrim romtrim_bench_images >/dev/null
romtrim=$build/cli/romtrim

work=$(mktemp -d "${ROMTRIM_BENCH_ROOT:-/var/tmp}/romtrim-verify-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/trimmed"
"$build/bench/cli/romtrim_bench_images" "$work/src" >"$work/manifest"
"$romtrim" trim -q -o "$work/trimmed" "$work/src"

# The DAT of the full images, hashed by other programs.
{
  echo '<?xml version="1.0"?>'
  echo '<datafile><header><name>Bench collection</name></header>'
  for f in "$work"/src/*; do
    name=$(basename "$f")
    printf '<game name="%s"><rom name="%s" size="%s" crc="%s" sha1="%s"/></game>\n' "${name%.*}" "$name" \
      "$(stat -c %s "$f")" "$(crc32 "$f")" "$(sha1sum "$f" | cut -c1-40)"
  done
  echo '</datafile>'
} >"$work/full.dat"

# 60,000 entries of the shape a large DAT has: power-of-two sizes, random hashes.
awk 'BEGIN {
  srand(21)
  print "<?xml version=\"1.0\"?>\n<datafile><header><name>Large</name></header>"
  for (i = 0; i < 60000; i++) {
    sha1 = ""; for (j = 0; j < 5; j++) sha1 = sha1 sprintf("%08x", int(rand() * 4294967296))
    printf "<game name=\"Game %d (World)\"><description>Game %d</description>", i, i
    printf "<rom name=\"Game %d (World).nds\" size=\"%d\" crc=\"%08x\" sha1=\"%s\" status=\"verified\"/></game>\n",
      i, 2 ^ (17 + i % 13), int(rand() * 4294967296), sha1
  }
  print "</datafile>"
}' >"$work/large.dat"
head -c 1024 /dev/zero >"$work/tiny.gba"

# Hostile DATs. 60,000 distinct sizes with CRC-32s no image has: every size of every
# unknown image is a CRC-32 of a fill run, for both fills.
awk 'BEGIN {
  srand(27)
  print "<?xml version=\"1.0\"?>\n<datafile><header><name>Sizes</name></header>"
  for (i = 0; i < 60000; i++)
    printf "<game name=\"G%d\"><rom name=\"G%d.nds\" size=\"%d\" crc=\"%08x\" sha1=\"%040d\"/></game>\n",
      i, i, 1048576 + i * 4099, int(rand() * 4294967296), i
  print "</datafile>"
}' >"$work/sizes.dat"
mkdir "$work/five"
for f in $(ls "$work/trimmed" | head -5); do cp "$work/trimmed/$f" "$work/five/"; done
# 1,000 roms of one trimmed image's full size and CRC-32 (its full image's), every
# SHA-1 wrong: one SHA-1 of that padded form answers them all.
one=$(ls "$work/trimmed" | head -1)
{
  echo '<?xml version="1.0"?>'
  echo '<datafile><header><name>Twins</name></header>'
  size=$(stat -c %s "$work/src/$one") crc=$(crc32 "$work/src/$one")
  for i in $(seq 1000); do
    printf '<game name="Twin %d"><rom name="t%d.nds" size="%s" crc="%s" sha1="%040d"/></game>\n' "$i" "$i" "$size" "$crc" "$i"
  done
  echo '</datafile>'
} >"$work/twins.dat"

# Text DATs made to cost (their wall times left the tests): blocks nested a million
# deep, a token of 64 MiB, a million games.
awk 'BEGIN { printf "game "; for (i = 0; i < 1000000; i++) printf "( a "; print "" }' >"$work/deep.dat"
awk 'BEGIN { s = "xxxxxxxxxxxxxxxx"; while (length(s) < 67108864) s = s s; print "clrmamepro ( name \"" s "\" )" }' >"$work/huge.dat"
awk 'BEGIN {
  print "clrmamepro ( name \"Many\" version \"1\" )"
  for (i = 0; i < 1000000; i++)
    printf "game ( name g%d rom ( name r%d size %d crc %08x ) )\n", i, i, 1 + i % 4096, (i * 2654435761) % 4294967296
}' >"$work/many.dat"

"$romtrim" verify -q --dat "$work/full.dat" "$work/trimmed"  # every trimmed image verifies
hf() { hyperfine --style basic --runs "$runs" --export-csv "$work/$1.csv" "${@:2}" >/dev/null; }
hf verify --warmup 1 \
  -n "romtrim verify of the trimmed collection" "$romtrim verify -q --no-cache --dat '$work/full.dat' '$work/trimmed'" \
  -n "sha1sum of the full collection" "sha1sum '$work'/src/* >/dev/null"
hf load --warmup 1 -i -n "romtrim verify with a DAT of 60000 entries" "$romtrim verify -q --no-cache --dat '$work/large.dat' '$work/tiny.gba'"
hf sizes --warmup 1 -i -n "5 unknown images against 60000 distinct sizes" "$romtrim verify -q --no-cache --dat '$work/sizes.dat' '$work/five'"
hf twins --warmup 1 -i -n "1 image against 1000 roms of its size and CRC-32" "$romtrim verify -q --no-cache --dat '$work/twins.dat' '$work/trimmed/$one'"
hf text --warmup 1 -i \
  -n "a text DAT nested a million deep" "$romtrim verify -q --no-cache --dat '$work/deep.dat' '$work/tiny.gba'" \
  -n "a text DAT with a token of 64 MiB" "$romtrim verify -q --no-cache --dat '$work/huge.dat' '$work/tiny.gba'" \
  -n "a text DAT of a million games" "$romtrim verify -q --no-cache --dat '$work/many.dat' '$work/tiny.gba'"
sleep 2  # an image changed in the last two seconds is not kept in the cache
hf first --warmup 1 --prepare "rm -f '$work'/first.sqlite*" \
  -n "romtrim verify from an empty digest cache" "$romtrim verify -q --cache '$work/first.sqlite' --dat '$work/full.dat' '$work/trimmed'"
hf second --warmup 1 \
  -n "romtrim verify again from the cache" "$romtrim verify -q --cache '$work/second.sqlite' --dat '$work/full.dat' '$work/trimmed'"

# The zipped collection, and one 512 MiB DS image zipped alone.
zipall() {
  python3 - "$@" <<'PY'
import os, sys, zipfile
src, out, level = sys.argv[1], sys.argv[2], int(sys.argv[3])
for name in sorted(os.listdir(src)):
    stem = os.path.splitext(name)[0]
    with zipfile.ZipFile(os.path.join(out, stem + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        z.write(os.path.join(src, name), name)
PY
}
mkdir "$work/zips" "$work/big" "$work/bigzip"
zipall "$work/src" "$work/zips" 6
"$romtrim" verify -q --dat "$work/full.dat" "$work/zips"  # every entry verifies
hf zips --warmup 1 \
  -n "romtrim verify -j 1 of the zipped collection" "$romtrim verify -q -j 1 --no-cache --dat '$work/full.dat' '$work/zips'" \
  -n "unzip -p | sha1sum of each entry" "for z in '$work'/zips/*.zip; do unzip -p \"\$z\" | sha1sum; done >/dev/null"
"$build/bench/cli/romtrim_bench_images" --clone "$work/big" >/dev/null
zipall "$work/big" "$work/bigzip" 1
rm -rf "$work/big"
/usr/bin/time -v "$romtrim" trim -q -o "$work/bigout" "$work/bigzip" 2>"$work/time.txt"
peak=$(awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt")

row() { awk -F, -v r="$2" 'NR == r + 1 { printf "%.3f (%.3f-%.3f)", $4, $7, $8 }' "$work/$1.csv"; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "missed") }'; }
ratio=$(awk -F, 'NR == 2 { a = $4 } NR == 3 { printf "%.2f", a / $4 }' "$work/verify.csv")
load=$(awk -F, 'NR == 2 { printf "%.3f", $4 }' "$work/load.csv")
sizes=$(awk -F, 'NR == 2 { printf "%.3f", $4 }' "$work/sizes.csv")
twins=$(awk -F, 'NR == 2 { printf "%.3f", $4 }' "$work/twins.csv")
deep=$(awk -F, 'NR == 2 { printf "%.3f", $4 }' "$work/text.csv")
huge=$(awk -F, 'NR == 3 { printf "%.3f", $4 }' "$work/text.csv")
many=$(awk -F, 'NR == 4 { printf "%.3f", $4 }' "$work/text.csv")
cold=$(awk -F, 'NR == 2 { print $4 }' "$work/first.csv")
warm=$(awk -F, 'NR == 2 { print $4 }' "$work/second.csv")
again=$(awk -v a="$warm" -v b="$cold" 'BEGIN { printf "%.3f", a / b }')
echo "seconds, median (min-max) of $runs runs; collection: $(wc -l <"$work/manifest") images," \
  "$(du -sm "$work/src" | cut -f1) MiB full, $(du -sm "$work/trimmed" | cut -f1) MiB trimmed;" \
  "large DAT: $(du -sm "$work/large.dat" | cut -f1) MiB"
printf "| %s | %s | %s |\n" "case" "seconds" "target"
printf "|---|---|---|\n"
printf "| %s | %s | %s |\n" "romtrim verify (trimmed)" "$(row verify 1)" ""
printf "| %s | %s | %s |\n" "sha1sum (full)" "$(row verify 2)" ""
printf "| %s | %s | %s |\n" "verify / sha1sum" "$ratio" "<= 1.0: $(verdict "$ratio" 1.0)"
printf "| %s | %s | %s |\n" "60,000-entry DAT loaded" "$(row load 1)" "< 0.3 s: $(verdict "$load" 0.3)"
printf "| %s | %s | %s |\n" "5 unknown images, 60,000 distinct sizes" "$(row sizes 1)" "< 1 s: $(verdict "$sizes" 1.0)"
printf "| %s | %s | %s |\n" "1 image, 1,000 roms of one size and CRC-32" "$(row twins 1)" "< 1 s: $(verdict "$twins" 1.0)"
printf "| %s | %s | %s |\n" "text DAT nested a million deep" "$(row text 1)" "< 1 s: $(verdict "$deep" 1.0)"
printf "| %s | %s | %s |\n" "text DAT, a token of 64 MiB" "$(row text 2)" "< 1 s: $(verdict "$huge" 1.0)"
printf "| %s | %s | %s |\n" "text DAT of a million games" "$(row text 3)" "< 5 s: $(verdict "$many" 5.0)"
printf "| %s | %s | %s |\n" "verify, an empty digest cache" "$(row first 1)" ""
printf "| %s | %s | %s |\n" "verify again, from the cache" "$(row second 1)" ""
printf "| %s | %s | %s |\n" "again / first" "$again" "<= 0.05: $(verdict "$again" 0.05)"
zipratio=$(awk -F, 'NR == 2 { a = $4 } NR == 3 { printf "%.2f", a / $4 }' "$work/zips.csv")
printf "| %s | %s | %s |\n" "romtrim verify -j 1 (zips)" "$(row zips 1)" ""
printf "| %s | %s | %s |\n" "unzip -p | sha1sum (each entry)" "$(row zips 2)" ""
printf "| %s | %s | %s |\n" "verify of zips / unzip -p | sha1sum" "$zipratio" "<= 1.0: $(verdict "$zipratio" 1.0)"
printf "| %s | %s | %s |\n" "peak memory, trim of a 512 MiB entry (MiB)" "$peak" "<= 64: $(verdict "$peak" 64)"
