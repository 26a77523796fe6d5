#include "core/Hashes.h"

#include <cstring>

namespace romtrim {

namespace {

const size_t kRunChunk = 64 * 1024;

// The product of two polynomials mod the CRC-32 polynomial, in the bit order of its
// register (the top bit is x^0), as zlib combines CRC-32s.
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0 && a != 0; bit >>= 1) {
    if (a & bit) {
      product ^= b;
      a ^= bit;
    }
    b = b & 1 ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return product;
}

constexpr uint32_t kOne = 1u << 31;  // x^0

constexpr uint32_t Crc32OfByte(uint8_t byte) {
  uint32_t crc = 0xFFFFFFFFu ^ byte;
  for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  return ~crc;
}

// A run of m fill bytes: x^(8m) (the shift it applies to what went before) and the
// CRC-32 of the run itself, for 0xFF and 0x00 fill.
struct Run {
  uint32_t shift, ff, zero;
};

// A run of a bytes then one of b: what went before is shifted by both, and the CRC-32
// of the first run by the second's length (crc(A B) = crc(A) x^(8|B|) + crc(B)).
constexpr Run Then(const Run& a, const Run& b) {
  return {MultiplyModP(a.shift, b.shift), MultiplyModP(a.ff, b.shift) ^ b.ff, MultiplyModP(a.zero, b.shift) ^ b.zero};
}

constexpr int kDigits = 5;  // of a count, base 256

// runs[k][j]: the run of j * 256^k bytes.
struct RunTables {
  Run runs[kDigits][256];
};

constexpr RunTables MakeRunTables() {
  RunTables tables{};
  Run unit = {kOne >> 8, Crc32OfByte(0xFF), Crc32OfByte(0x00)};  // a run of 256^k bytes
  for (int k = 0; k < kDigits; ++k) {
    tables.runs[k][0] = {kOne, 0, 0};
    for (int j = 1; j < 256; ++j) tables.runs[k][j] = Then(tables.runs[k][j - 1], unit);
    unit = Then(tables.runs[k][255], unit);
  }
  return tables;
}

// Made by the compiler: every worker's look-ups share them and none pays to build them.
constexpr RunTables kRunTables = MakeRunTables();

}  // namespace

void FillRunCrc::AfterEach(uint32_t crc, uint64_t count, uint32_t& ff, uint32_t& zero) const {
  const auto& runs = kRunTables.runs;
  Run run = {kOne, 0, 0};
  bool empty = true;
  for (int k = 0; k < kDigits && count != 0; ++k, count >>= 8) {
    if ((count & 0xFF) == 0) continue;
    run = empty ? runs[k][count & 0xFF] : Then(run, runs[k][count & 0xFF]);
    empty = false;
  }
  // Past 2^40 bytes, the rest repeats the longest run (no image comes near it).
  for (; count != 0; --count) run = Then(run, Then(runs[kDigits - 1][255], runs[kDigits - 1][1]));
  const uint32_t shifted = MultiplyModP(crc, run.shift);
  ff = shifted ^ run.ff;
  zero = shifted ^ run.zero;
}

uint32_t FillRunCrc::After(uint32_t crc, uint8_t fill, uint64_t count) const {
  uint32_t ff = 0, zero = 0;
  AfterEach(crc, count, ff, zero);
  return fill == 0x00 ? zero : ff;
}

uint32_t Crc32OfRun(HashLibrary& library, uint8_t byte, uint64_t count) {
  uint8_t chunk[kRunChunk];
  std::memset(chunk, byte, sizeof chunk);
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

}  // namespace romtrim
