#pragma once
// Which DAT rom an image is: as it is, or as a trimmed image re-padded with 0xFF or
// 0x00 to a rom's size; and which rom restore --dat pads an image to.
// The rules ask an ImageDigests for the image's hashes, so they run over any source
// of bytes (a file, or memory in the tests).
#include <cstdint>
#include <string>

#include "core/DatIndex.h"
#include "core/Hashes.h"
#include "core/ImageFault.h"

namespace romtrim {

// The hashes of an image's first bytes followed by a fill, as its reader works them out.
class ImageDigests {
 public:
  virtual ~ImageDigests() = default;
  virtual uint64_t Length() const = 0;
  // The CRC-32 of the first prefix bytes (the length, or the kept length the reader
  // was given).
  virtual Fault Crc32(uint64_t prefix, uint32_t& crc) = 0;
  // The digest of the first prefix bytes followed by fill up to size bytes.
  virtual Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) = 0;
};

enum class DatForm : uint8_t {
  None,     // in no DAT
  Exact,    // the image as it is
  Trimmed,  // the image re-padded with fill to fullSize
};

struct DatMatch {
  DatForm form = DatForm::None;
  const DatRom* rom = nullptr;
  uint8_t fill = 0xFF;    // Trimmed
  uint64_t fullSize = 0;  // of the matched form (the image's length when none)
  uint32_t crc32 = 0;     // of the matched form (of the image as it is when none)
  std::string sha1;       // the same, in lowercase hex
};

// The largest image the program takes; a rom listed larger is no candidate.
constexpr uint64_t LARGEST_IMAGE = 0xFFFFFFFFu;

// The strongest hash a rom lists (sha256, then sha1, then md5); false when it lists
// none beyond its CRC-32, which then confirms alone (and proves too little to cut by).
bool StrongestHash(const DatRom& rom, HashKind& kind);

// Looks the image up: as it is first, then re-padded to each larger size with 0xFF,
// then 0x00. A candidate is a rom of that size and CRC-32, confirmed by its strongest
// hash; each stronger hash is computed once per size and fill, for candidates only.
Fault FindInDat(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, DatMatch& match);

// The rom restore --dat pads an image to: the one choice that restore and the guard
// of trim --dat (which asks what the trimmed image would restore to) both make.
Fault RestoreTarget(const DatIndex& index, const FillRunCrc& runs, ImageDigests& image, DatMatch& match);

}  // namespace romtrim
