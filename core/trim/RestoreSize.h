#pragma once
// The size a restore pads an image to, decided from its length and its first bytes, so
// that a file and a stream read once decide it alike.
#include <cstdint>

#include "core/ImageFault.h"
#include "core/Restore.h"

namespace romtrim {

// request.size where given (a DAT rom's), else the DS chip capacity of the header or
// the GBA size asked for or guessed (guessed says which). header holds the first
// min(length, NDS_HEADER_BYTES) bytes of an image of length bytes (a DS image only).
// A size that is refused is one of the faults from CapacityBelowImage on; a DS image
// without a header a DS would boot is NotDsImage.
Fault RestoreSize(const RestoreRequest& request, const uint8_t* header, uint32_t length, uint64_t& size, bool& guessed);

}  // namespace romtrim
