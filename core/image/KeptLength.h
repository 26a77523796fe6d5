#pragma once
// How many leading bytes of an open image its rule keeps, reading only what the
// rule needs: the DS header (and the two bytes where a signature may start), or the
// GBA tail blocks from the end.
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"
#include "core/image/ImageInput.h"
#include "core/image/NdsLayout.h"

namespace romtrim {

// The DS header of an open image, read once for every rule that needs it: its first
// NDS_HEADER_BYTES bytes, or all of a shorter file (headerLength says how many; the
// rest is zero). NotDsImage when the file is too short to hold both header checks.
Fault ReadNdsHeader(ImageInput& input, uint8_t (&header)[NDS_HEADER_BYTES], uint32_t& headerLength);

// buffer (GBA_SCAN_WINDOW bytes at least) serves the GBA scan as its window.
Fault FindKeptLength(ImageInput& input, ImageKind kind, ImageBuffer& buffer, uint32_t& kept);

}  // namespace romtrim
