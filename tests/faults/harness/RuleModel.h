#pragma once
// What each trimming rule keeps of an image, written plainly and apart from the
// program's own code, to check the program's outputs against.
#include <cstddef>
#include <cstdint>
#include <vector>

struct ModelResult {
  bool trimmed = false;  // false: the rule refuses the image and leaves every file alone
  size_t kept = 0;       // when trimmed: the output is the image's first kept bytes
};

// DS: the used size at 0x80; the DSi total at 0x210 for unit codes 2 and 3 when it
// lies above the used size and within the file; a Download Play signature ("ac" and
// 0x88 bytes in all) right after the used size for unit code 0. A used size of 0
// keeps nothing. Refused under 0x84 bytes or when the used size lies past the end.
ModelResult ModelNdsTrim(const std::vector<uint8_t>& image);

// GBA: trailing 1 KiB blocks of 0xFF, or when there are none of 0x00, cut; block 0
// never examined; a partial last block judged by its real bytes; never longer than
// the input.
ModelResult ModelGbaTrim(const std::vector<uint8_t>& image);
