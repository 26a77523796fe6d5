#pragma once
// The hashes a DAT lists (CRC-32, MD5, SHA-1, SHA-256) behind one small interface,
// implemented once per build over maintained libraries (hash/). The core works out
// the hashes of a padded image from this alone: the padding is fed from one buffer or,
// for CRC-32, combined in, never written or read.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ImageFault.h"

namespace romtrim {

enum class HashKind : uint8_t { Md5, Sha1, Sha256 };

// "md5", "sha1", "sha256".
const char* HashKindName(HashKind kind);

// One streaming digest. A failure inside the library is kept and told by Finish.
class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void Update(const void* data, size_t count) = 0;
  // A second hasher that goes on from this one's state; nullptr when it cannot be had.
  virtual std::unique_ptr<Hasher> Clone() const = 0;
  // The digest in lowercase hex; HashFailed, with the library's reason where it gave
  // one, when any step failed.
  virtual Fault Finish(std::string& hex) = 0;
};

class HashLibrary {
 public:
  virtual ~HashLibrary() = default;
  // nullptr when the library cannot start one.
  virtual std::unique_ptr<Hasher> Start(HashKind kind) = 0;
  // The CRC-32 of data following bytes whose CRC-32 is crc (0 for none).
  virtual uint32_t Crc32(uint32_t crc, const void* data, size_t count) = 0;
  // The CRC-32 of A then B from the CRC-32s of each and the length of B.
  virtual uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) = 0;
};

// The CRC-32 of count copies of byte: one chunk's CRC-32, doubled by combining, in
// O(log count) steps.
uint32_t Crc32OfRun(HashLibrary& library, uint8_t byte, uint64_t count);

// crc (of some bytes) followed by count copies of byte.
uint32_t Crc32WithRun(HashLibrary& library, uint32_t crc, uint8_t byte, uint64_t count);

// The CRC-32 of bytes followed by a run of 0xFF or 0x00 fill of any length below 2^40,
// for the many sizes a DAT lists: a few multiplications (mod the CRC-32 polynomial)
// of values looked up in tables of the runs of j * 256^k bytes. The tables are the
// standard CRC-32's, made at compile time and shared: a copy costs nothing.
class FillRunCrc {
 public:
  // crc (of some bytes) followed by count copies of fill (0xFF or 0x00).
  uint32_t After(uint32_t crc, uint8_t fill, uint64_t count) const;
  // The same for both fills at once, at little more than the cost of one.
  void AfterEach(uint32_t crc, uint64_t count, uint32_t& ff, uint32_t& zero) const;
};

// Feeds count copies of byte to hasher from one filled buffer.
void FeedRun(Hasher& hasher, uint8_t byte, uint64_t count);

// Lowercase hex of a 32-bit value, 8 digits.
std::string Crc32Hex(uint32_t crc);

}  // namespace romtrim
