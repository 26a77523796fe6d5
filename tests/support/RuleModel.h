#pragma once
// What each trimming rule keeps of an image, written plainly and apart from the
// program's own code, to check the program's outputs against.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ImageKind.h"

struct ModelResult {
  bool trimmed = false;  // false: the rule refuses the image and leaves every file alone
  size_t kept = 0;       // when trimmed: the output is the image's first kept bytes
  // Refused only because bytes after the kept length hold data: a trim without the
  // tail check (the user's explicit word) cuts to kept all the same.
  bool tailHoldsData = false;
};

// DS: refused under 0x160 bytes or unless the logo CRC at 0x15C reads 0xCF56 or the
// header CRC at 0x15E matches bytes 0x000..0x15D. Keeps the used size at 0x80, or the
// DSi total at 0x210 for unit codes 2 and 3 when it is larger; a Download Play
// signature ("ac" and 0x88 bytes in all) right after a used size that is not 0, for
// unit code 0. Past the end by less than 0x200 bytes the whole file is kept; by more
// the image is refused. Refused too when any byte after what is kept is neither 0xFF
// nor 0x00: a tail that holds data is never cut.
ModelResult ModelNdsTrim(const std::vector<uint8_t>& image);

// GBA: trailing 1 KiB blocks of 0xFF, or when there are none of 0x00, cut; block 0
// never examined; a partial last block judged by its real bytes; never longer than
// the input.
ModelResult ModelGbaTrim(const std::vector<uint8_t>& image);

ModelResult ModelTrim(romtrim::ImageKind kind, const std::vector<uint8_t>& image);
// What the rules keep of the image; the image itself when they refuse it.
std::vector<uint8_t> KeptBytes(romtrim::ImageKind kind, const std::vector<uint8_t>& image);
