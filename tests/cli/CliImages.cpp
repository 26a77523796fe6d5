/*
 * Builds DS images in memory, reads files back for comparison and encodes text as UTF-16.
 */
#include "CliImages.h"

#include <algorithm>
#include <cstring>

#include "support/Scratch.h"

Bytes DsImage(size_t length, uint32_t used, uint8_t capacityCode, uint32_t seed) {
  Bytes image = Pattern(length, seed);
  // With length 0x20000 and used 0x9000, bytes 0x9000 to 0x1FFFF become 0xFF; the header goes in
  // afterwards, so the fill cannot overwrite it.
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

// text (UTF-8, no character past U+FFFF) as UTF-16, with a byte order mark or none.
std::string Utf16(const std::string& text, bool big, bool mark) {
  std::string out;
  const auto put = [&](unsigned unit) {
    out += static_cast<char>(big ? unit >> 8 : unit & 0xFF);
    out += static_cast<char>(big ? unit & 0xFF : unit >> 8);
  };
  if (mark) put(0xFEFF);
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // The lead byte tells how many bytes follow: 0xC3 0xA9 has one, and 0x03 << 6 | 0x29 gives
    // U+00E9.
    const int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : 2;
    unsigned unit = more == 0 ? c : more == 1 ? c & 0x1F : c & 0x0F;
    for (int k = 1; k <= more; ++k) unit = unit << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    put(unit);
    i += 1 + more;
  }
  return out;
}
