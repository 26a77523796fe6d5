// The copy every back end has: reads from the input, writes into the working file.
#include "core/FileApi.h"

bool File::CopyFrom(File& from, uint64_t length, CloneMode mode, void* buffer, uint32_t chunk, const CancelFlag* cancel,
                    CopyResult& result) {
  result = CopyResult{};
  if (mode == CloneMode::Always) {
    result.failure = CopyResult::Failure::CannotClone;
    return false;
  }
  return CopyByReading(from, 0, length, buffer, chunk, cancel, result);
}

bool File::CopyByReading(File& from, uint64_t at, uint64_t length, void* buffer, uint32_t chunk,
                         const CancelFlag* cancel, CopyResult& result) {
  while (at < length) {
    if (Cancelled(cancel)) {
      result.failure = CopyResult::Failure::Cancelled;
      return false;
    }
    const uint32_t count = length - at < chunk ? static_cast<uint32_t>(length - at) : chunk;
    if (!from.ReadAt(at, buffer, count)) {
      result.failure = CopyResult::Failure::Read;
      return false;
    }
    if (!WriteAt(at, buffer, count)) {
      result.failure = CopyResult::Failure::Write;
      return false;
    }
    at += count;
    Copied(count);
  }
  return true;
}

Answer File::CanCloneInto(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::No;
}

bool File::Stamp(FileStamp&) { return false; }
