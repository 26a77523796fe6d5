#include "hash/Crc32Zlib.h"

#include <zlib.h>

namespace romtrim {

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
  // z_off_t is 32 bits in the Windows build, and so is the z_off64_t of mingw's zlib
  // (its crc32_combine64 takes a long too). A combination with a CRC-32 of 0 shifts crcA
  // alone, so a longer B is combined in parts that each fit.
  const uint64_t part = 1u << 30;
  for (; lengthB > part; lengthB -= part)
    crcA = static_cast<uint32_t>(crc32_combine(crcA, 0, static_cast<z_off_t>(part)));
  return static_cast<uint32_t>(crc32_combine(crcA, crcB, static_cast<z_off_t>(lengthB)));
}

}  // namespace romtrim
