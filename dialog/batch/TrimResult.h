#pragma once
// The outcome of trimming one image in the dialog program. The batch ends on an open
// failure of a DS image; every other fault is reported and the batch goes on.
#include "core/TrimFault.h"

struct TrimResult {
  TrimFault fault = TrimFault::None;
  bool Ok() const { return fault == TrimFault::None; }
  // The failures the runner treats as "the input or its output failed to open".
  bool IsOpenFailure() const { return fault == TrimFault::InputOpen || fault == TrimFault::OutputOpen; }
};
