#pragma once
// The copy into a working file on POSIX systems, fastest first: a clone of the input's
// blocks where the file system shares extents between files (Linux: FICLONE, or
// FICLONERANGE of the block-aligned part), else copy_file_range, else reads and writes.
// Each step the file system refuses hands the rest to the next.
#include <sys/types.h>

#include <cstdint>

#include "core/Cancel.h"
#include "core/FileApi.h"

namespace romtrim {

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

// Each step answers as the file interface does: None when the bytes up to the length
// asked for are in place, Unsupported when the file system cannot take this step (the
// next may), ShortRead when the input is shorter than the length asked for, Cancelled
// when stopped between two calls on request, or the system's reason.

// Clones the start of from into the empty file to: all of length, or the
// block-aligned part of it, leaving done..length to a copy (None either way).
SystemError CloneStart(CopyCalls& calls, int to, int from, uint64_t length, uint64_t& done);
// Copies done..length of from into to with copy_file_range, a bounded step a call so
// that cancel is looked at often; done says how far it got.
SystemError CopyInKernel(CopyCalls& calls, int to, int from, uint64_t length, const CancelFlag* cancel, uint64_t& done);

// Whether a clone from from into a new file in folder would be made, asked without
// writing anything: a clone of nothing (from's end, length 0) into an unnamed file
// there (O_TMPFILE), which the clone call checks as it checks a real one. No when the
// file system cannot, CouldNotTell (error) when it would not say.
Answer ProbeClone(CopyCalls& calls, int from, const char* folder, SystemError& error);

}  // namespace romtrim
