#pragma once
// The benchmark's image collection, described once for both benches: DS images of 32
// to 256 MiB with 0xFF padding (three with a Download Play signature, one
// DSi-enhanced) and GBA images of 4 to 32 MiB with 0xFF and 0x00 fill. The dialog's
// bench adds one DS image of 512 MiB and 1000 small images. Each image's kept length
// is known by design; each bench writes the images with its own system's calls.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ImageKind.h"

// One image of the collection: its layout, and the length a correct trim leaves.
struct BenchImage {
  std::string name;  // file name; the names sort in table order
  romtrim::ImageKind kind;
  uint32_t length;      // bytes in the file
  uint32_t dataLength;  // bytes before the fill
  uint32_t usedSize;    // DS: the header's used size at 0x80
  uint8_t unitCode;     // DS: 0 for DS, 2 for DSi-enhanced
  bool downloadPlay;    // DS: a 0x88-byte signature follows the used size
  uint8_t fill;         // the padding byte
  uint32_t kept;        // the length a correct trim leaves
};

// The 14 images both benches trim.
std::vector<BenchImage> BenchCollection();
// BenchCollection and a DS image of 512 MiB: the dialog's bench.
std::vector<BenchImage> DialogBenchCollection();
// One DS image of 512 MiB that keeps 384 MiB (and 0x2A4 bytes): the bench of clones.
std::vector<BenchImage> CloneCollection();
// 1000 images of 48 KiB, half DS, half GBA: the fixed cost of each trim.
std::vector<BenchImage> SmallCollection();
