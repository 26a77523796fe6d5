#pragma once
// The benchmark's own collection of images: DS images of 32 to 256 MiB with 0xFF
// padding (some with a Download Play signature, one DSi-enhanced), one of 512 MiB,
// and GBA images of 4 to 32 MiB with 0xFF and 0x00 fill. Each image's kept length is known by design.
#include <cstdint>
#include <string>
#include <vector>

enum class ImageKind { Nds, Gba };

struct ImageSpec {
  std::string name;  // file name; the names sort in table order
  ImageKind kind;
  uint32_t length;      // bytes in the file
  uint32_t dataLength;  // bytes before the fill
  uint32_t usedSize;    // DS: the header's used size at 0x80
  uint8_t unitCode;     // DS: 0 for DS, 2 for DSi-enhanced
  bool downloadPlay;    // DS: a 0x88-byte signature follows the used size
  uint8_t fill;         // the padding byte
  uint32_t kept;        // the length a correct trim leaves
};

std::vector<ImageSpec> BenchCollection();
// 1000 images of 48 KiB, half DS, half GBA: the fixed cost of each trim.
std::vector<ImageSpec> SmallCollection();

// Writes one image into folder (a Windows path); false when the file cannot be written.
bool WriteImage(const std::string& folder, const ImageSpec& image);
