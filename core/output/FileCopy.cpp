// What every back end has: the copy that reads from the input and writes into the
// working file, and the move of our own file checked at its new name.
#include "core/FileApi.h"

namespace romtrim {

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
    const uint32_t count = length - at < chunk ? static_cast<uint32_t>(length - at) : chunk;
    SystemError step = from.ReadAt(at, buffer, count);
    if (step.Failed()) {
      step.ofInput = true;
      return step;
    }
    step = WriteAt(at, buffer, count);
    if (step.Failed()) return step;
    at += count;
    Copied(count);
  }
  return SystemError();
}

Answer File::CanCloneInto(const std::string&, SystemError& error) {
  error = SystemError();
  return Answer::No;
}

SystemError File::Stamp(FileStamp&) { return FileError::Unsupported; }

SystemError FileSystem::ReplaceWith(File& file, const std::string& from, const std::string& to, bool replaceExisting,
                                    Answer& moved, SystemError& checked) {
  moved = Answer::No;
  checked = SystemError();
  const SystemError error = Replace(from, to, replaceExisting);
  if (!error.Failed()) moved = file.IsAt(to, checked);
  return error;
}

}  // namespace romtrim
