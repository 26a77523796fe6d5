// The copy every back end has: reads from the input, writes into the working file.
#include "core/FileApi.h"

namespace romtrim {

// CloneMode::Always is refused before a byte is written; any other mode falls back to reading,
// with cloned left false.
SystemError File::CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk,
                           const CancelFlag* cancel, bool& cloned) {
  cloned = false;
  if (mode == CloneMode::Always) return FileError::Unsupported;
  return CopyByReading(from, 0, length, buffer, chunk, cancel);
}

SystemError File::CopyByReading(File& from, uint64_t at, uint64_t length, void* buffer, uint32_t chunk,
                                const CancelFlag* cancel) {
  while (at < length) {
    if (Cancelled(cancel)) return FileError::Cancelled;
    // The remainder is compared in 64 bits and narrowed only when below chunk, so the cast loses
    // nothing.
    const uint32_t count = length - at < chunk ? static_cast<uint32_t>(length - at) : chunk;
    SystemError step = from.ReadAt(at, buffer, count);
    if (step.Failed()) {
      // Reads and writes return the same error type, so this mark tells a caller that the input
      // failed and not the output.
      step.ofInput = true;
      return step;
    }
    step = WriteAt(at, buffer, count);
    if (step.Failed()) return step;
    at += count;
    // Counted only once the write has succeeded.
    Copied(count);
  }
  return SystemError();
}

Answer File::CanCloneInto(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::No;
}

SystemError File::Stamp(FileStamp&) { return FileError::Unsupported; }

}  // namespace romtrim
