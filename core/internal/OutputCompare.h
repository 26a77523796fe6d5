#pragma once
// A second run is clean: an existing output that already holds exactly the bytes a
// trim or a restore would write is up to date, and nothing is written over it.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/ImageFault.h"

namespace romtrim {

// The bytes a new output would hold, read without writing anything.
class NewBytes {
 public:
  virtual ~NewBytes() = default;
  virtual uint64_t NewLength() = 0;
  // Exactly count bytes of the new output from offset (within NewLength).
  virtual Fault ReadNew(uint64_t offset, void* out, uint32_t count) = 0;
};

// The existing plain file at path holds exactly bytes: its length first, then its
// bytes, a block at a time (no file is held whole). False when it differs, is no
// plain file, cannot be read, or once cancel is set: only a file known to be the same
// is up to date.
bool OutputHolds(FileSystem& files, const std::string& path, NewBytes& bytes, const CancelFlag* cancel);

// The existing output at path opened for reading, as OutputHolds opens it: nullptr
// when no plain file is there or it cannot be opened or measured (it then holds
// nothing); length is its length.
std::unique_ptr<File> OpenExistingOutput(FileSystem& files, const std::string& path, uint64_t& length);

}  // namespace romtrim
