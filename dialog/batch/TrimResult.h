#pragma once
// The outcome of trimming one image in the dialog program. The batch ends on an open
// failure of a DS image; every other fault is reported and the batch goes on.
#include <string>

#include "core/ImageFault.h"

struct TrimResult {
  ImageFault fault = ImageFault::None;
  std::string reason;  // the system's, where it gave one
  bool Ok() const { return fault == ImageFault::None; }
  // The failures the runner treats as "the input or its output failed to open".
  bool IsOpenFailure() const { return fault == ImageFault::InputOpen || fault == ImageFault::OutputOpen; }
};
