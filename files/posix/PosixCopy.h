#pragma once
// The copy into a working file on POSIX systems, fastest first: a clone of the input's
// blocks where the file system shares extents between files (Linux: FICLONE, or
// FICLONERANGE of the block-aligned part), else copy_file_range, else reads and writes.
// Each step the file system refuses hands the rest to the next.
#include <sys/types.h>

#include <cstdint>

#include "core/Cancel.h"

// The system calls of the copy, each returning -1 with errno set on failure. A test
// puts refusing ones in their place.
class CopyCalls {
 public:
  virtual ~CopyCalls() = default;
  // All of from's blocks over to (FICLONE).
  virtual int CloneAll(int to, int from);
  // from's first length bytes over to's first (FICLONERANGE); length is a multiple of
  // the file system's block size.
  virtual int CloneRange(int to, int from, uint64_t length);
  // A clone of nothing: from's end, length 0, over to (FICLONERANGE), which the file
  // system checks as it checks a real clone.
  virtual int CloneNothing(int to, int from);
  // copy_file_range from fromAt to toAt; it may copy fewer than count bytes.
  virtual ssize_t CopyRange(int from, uint64_t fromAt, int to, uint64_t toAt, size_t count);
};

// The real calls.
CopyCalls& SystemCopyCalls();

// How a step of the copy went.
enum class CopyStep : uint8_t {
  Done,       // the bytes up to the length asked for are in place
  Refused,    // the file system cannot take this step: the next may
  Short,      // the input is shorter than the length asked for
  Failed,     // the step failed for a reason of its own (in error)
  Cancelled,  // stopped between two calls on request
};

// Clones the start of from into the empty file to: all of length, or the
// block-aligned part of it, leaving done..length to a copy (Done either way).
CopyStep CloneStart(CopyCalls& calls, int to, int from, uint64_t length, uint64_t& done, int& error);
// Copies done..length of from into to with copy_file_range, a bounded step a call so
// that cancel is looked at often; done says how far it got.
CopyStep CopyInKernel(CopyCalls& calls, int to, int from, uint64_t length, const CancelFlag* cancel, uint64_t& done,
                      int& error);

// Whether a clone from from into a new file in folder would be made, asked without
// writing anything: a clone of nothing (from's end, length 0) into an unnamed file
// there (O_TMPFILE), which the clone call checks as it checks a real one. Done when it
// would, Refused when the file system cannot, Failed (error) when it would not say.
CopyStep ProbeClone(CopyCalls& calls, int from, const char* folder, int& error);
