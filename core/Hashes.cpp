/*
 * Computes checksums and digests over long runs of one byte value, using a single 64 KiB stack
 * buffer. A CRC-32 run is built by combining, which lets an existing CRC be extended without its
 * data. The digests take the run as a stream, the same buffer being fed again until the count is
 * used up.
 */
#include "core/Hashes.h"

#include <cstring>

namespace {

const size_t kRunChunk = 64 * 1024;

}  // namespace

const char* HashKindName(HashKind kind) {
  switch (kind) {
    case HashKind::Md5:
      return "md5";
    case HashKind::Sha1:
      return "sha1";
    case HashKind::Sha256:
      return "sha256";
  }
  return "sha1";
}

uint32_t Crc32OfRun(HashLibrary& library, uint8_t byte, uint64_t count) {
  uint8_t chunk[kRunChunk];
  std::memset(chunk, byte, sizeof chunk);
  // For count 200000, whole is 3 and rest 3392: runs of 65536 and 131072 bytes are combined, then
  // the tail.
  const uint64_t whole = count / kRunChunk;
  const size_t rest = static_cast<size_t>(count % kRunChunk);
  // run: the CRC-32 of runLength bytes of fill, doubled at each step; taken into the
  // result for each set bit of the count of whole chunks.
  uint32_t result = 0;
  uint64_t resultLength = 0;
  uint32_t run = library.Crc32(0, chunk, kRunChunk);
  uint64_t runLength = kRunChunk;
  for (uint64_t bits = whole; bits != 0; bits >>= 1) {
    if (bits & 1) {
      result = resultLength == 0 ? run : library.Crc32Combine(result, run, runLength);
      resultLength += runLength;
    }
    // No doubling after the highest set bit: it would be wasted, and for the largest counts
    // runLength would overflow 64 bits.
    if (bits >> 1) {
      run = library.Crc32Combine(run, run, runLength);
      runLength *= 2;
    }
  }
  if (rest == 0) return result;
  const uint32_t tail = library.Crc32(0, chunk, rest);
  return resultLength == 0 ? tail : library.Crc32Combine(result, tail, rest);
}

uint32_t Crc32WithRun(HashLibrary& library, uint32_t crc, uint8_t byte, uint64_t count) {
  if (count == 0) return crc;
  return library.Crc32Combine(crc, Crc32OfRun(library, byte, count), count);
}

void FeedRun(Hasher& hasher, uint8_t byte, uint64_t count) {
  uint8_t chunk[kRunChunk];
  std::memset(chunk, byte, sizeof chunk);
  while (count > 0) {
    const size_t n = count < kRunChunk ? static_cast<size_t>(count) : kRunChunk;
    hasher.Update(chunk, n);
    count -= n;
  }
}

std::string Crc32Hex(uint32_t crc) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) hex[i] = kDigits[crc & 0xF];
  return hex;
}
