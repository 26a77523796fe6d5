#pragma once
// The outcome of trimming one image. The batch ends on an open failure of a DS
// image; every other fault is reported and the batch goes on.
#include <cstdint>

enum class TrimFault : uint8_t {
  None,             // trimmed: the output holds exactly the kept bytes
  InputOpen,        // the input could not be opened (missing, denied, held open)
  OutputOpen,       // the output could not be created or replaced
  OutputProtected,  // an existing output is read-only, hidden or system (GBA only)
  NotDsImage,       // a .nds file without a valid DS header (or too short to hold one)
  UsedSizePastEnd,  // a DS image shorter than its header says, beyond rounding
  TooLarge,         // an image of 4 GiB or more
  OutOfMemory,      // no buffer for the image
  ReadError,        // reading the input failed
  WriteError,       // writing, flushing or cutting the output failed
  DiskFull,         // the output's disk is full
  Changed,          // the input changed while it was being trimmed
};

struct TrimResult {
  TrimFault fault = TrimFault::None;
  bool Ok() const { return fault == TrimFault::None; }
  // The failures the runner treats as "the input or its output failed to open".
  bool IsOpenFailure() const { return fault == TrimFault::InputOpen || fault == TrimFault::OutputOpen; }
};

// A short English reason for the batch report, e.g. "input could not be opened".
const char* DescribeTrimFault(TrimFault fault);
