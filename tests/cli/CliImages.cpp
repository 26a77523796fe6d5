#include "CliImages.h"

#include <algorithm>
#include <cstring>

#include "support/Scratch.h"

Bytes DsImage(size_t length, uint32_t used, uint8_t capacityCode, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  if (used < length) std::fill(image.begin() + used, image.end(), 0xFF);
  std::memcpy(image.data(), "ROMTRIMTEST\0", 12);
  std::memcpy(image.data() + 0x0C, "ARTE", 4);
  image[0x12] = 0x00;
  image[0x14] = capacityCode;
  PutU32(image, 0x20, 0x200);
  PutU32(image, 0x80, used);
  SealDsHeader(image);
  return image;
}

Bytes Content(const std::string& path) {
  Bytes bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}
