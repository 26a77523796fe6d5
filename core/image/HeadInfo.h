#pragma once
// An image's header facts from its first bytes alone, so that a file and a stream read
// once tell the same: the head holds the DS header and secure area (and the GBA header).
#include <cstdint>

#include "core/ImageInfo.h"

namespace romtrim {

// The first bytes every header fact lies in: the DS header and its secure area.
constexpr uint32_t IMAGE_HEAD_BYTES = 0x8000;

// head holds the first min(length, IMAGE_HEAD_BYTES) bytes of an image of length
// bytes; signature: a Download Play signature follows its used area (SignatureFollows,
// DS only).
void InfoFromHead(ImageKind kind, const uint8_t* head, uint32_t length, bool signature, ImageInfo& info);

}  // namespace romtrim
