#include "hash/Crc32Zlib.h"

#include <zlib.h>

uint32_t ZlibCrc32(uint32_t crc, const void* data, size_t count) {
  const Bytef* bytes = static_cast<const Bytef*>(data);
  // zlib takes a uInt count: a larger block goes in parts.
  while (count > 0) {
    const uInt n = count > (1u << 30) ? (1u << 30) : static_cast<uInt>(count);
    crc = static_cast<uint32_t>(crc32(crc, bytes, n));
    bytes += n;
    count -= n;
  }
  return crc;
}

uint32_t ZlibCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
  // z_off_t is 32 bits in the Windows build; no image is 2 GiB or more (the core
  // counts in 32 bits and restores to at most 1 GiB).
  return static_cast<uint32_t>(crc32_combine(crcA, crcB, static_cast<z_off_t>(lengthB)));
}
