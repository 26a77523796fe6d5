#pragma once
// A second run is clean: an existing output that already holds exactly the bytes a
// trim or a restore would write is up to date, and nothing is written over it. One
// compare (OutputComparer) is handed the new bytes in order: a stream's as they pass,
// a file's as OutputHolds reads them.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/ImageBuffer.h"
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

// The existing output at path, compared with the new output's bytes as they come.
class OutputComparer {
 public:
  // Opens the plain file at path for reading: nothing to compare when there is none,
  // or it cannot be opened or measured (it then holds nothing).
  void Open(FileSystem& files, const std::string& path);
  // The existing output may still hold the new bytes.
  bool MayHold() const { return m_existing != nullptr; }
  uint64_t ExistingLength() const { return m_length; }
  // The new output's next bytes, at at (in order, from 0 on), read against the
  // existing output's through theirs (chunk bytes at least). Past the existing
  // output's end nothing is compared: it holds those bytes only if the new output
  // ends where it does.
  void Compare(uint64_t at, const uint8_t* bytes, uint32_t count, ImageBuffer& theirs, uint32_t chunk);
  // After the new output's last byte: the existing output is length bytes, every one
  // compared equal. Only a file known to be the same is up to date.
  bool Holds(uint64_t length) const { return m_existing && m_length == length && m_compared == length; }
  void Close() { m_existing.reset(); }

 private:
  std::unique_ptr<File> m_existing;
  uint64_t m_length = 0;
  uint64_t m_compared = 0;  // the new bytes compared equal, from 0 on
};

// The existing plain file at path holds exactly bytes: its length first, then its
// bytes, a block at a time (no file is held whole). False when it differs, is no
// plain file, cannot be read, or once cancel is set.
bool OutputHolds(FileSystem& files, const std::string& path, NewBytes& bytes, const CancelFlag* cancel);

}  // namespace romtrim
