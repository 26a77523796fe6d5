#pragma once
// Why an image was not trimmed (or not restored). None means it was.
#include <cstdint>

enum class TrimFault : uint8_t {
  None,             // done: the output holds exactly the kept bytes
  InputOpen,        // the input could not be opened (missing, denied, held open)
  OutputOpen,       // the output could not be created or replaced
  OutputProtected,  // an existing output is read-only, hidden or system
  NotDsImage,       // a .nds file without a valid DS header (or too short to hold one)
  UsedSizePastEnd,  // a DS image shorter than its header says, beyond rounding
  TooLarge,         // an image of 4 GiB or more
  OutOfMemory,      // no buffer for the work
  ReadError,        // reading the input failed
  WriteError,       // writing, flushing or cutting the output failed
  DiskFull,         // the output's disk is full
  Changed,          // the input changed while it was being trimmed
  OutputExists,     // an output is there already and may not be replaced
  TailHoldsData,    // the bytes a DS trim would cut are not all fill
  OutputIsInput,    // the output names the input (or a link to it), and in place was not asked for
  NotRegularFile,   // the input, or what is at the output's name, is a folder, FIFO or device
  InTheWay,         // a file we did not make is at the working file's name (left as it is)
};

// What an image that was written is told with when its folder could not be flushed
// after the move: the output is in place, only its name may not survive a crash.
extern const char* const FOLDER_NOT_FLUSHED_NOTE;

// A short English reason, e.g. "the file could not be opened". InTheWay is told with
// the working file's path after it (DescribeOutputFault).
const char* DescribeTrimFault(TrimFault fault);
