/*
 * Holds one open file for reading: Open takes its permissions and length once, ReadAt serves
 * blocks by offset, and Close lets the handle go. System errors come back as a Fault carrying the
 * system's text.
 */
#include "core/internal/ImageInput.h"

namespace romtrim {

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

Fault ImageInput::Open(FileSystem& files, const std::string& path, OpenMode mode) {
  SystemError error = files.Open(path, mode, m_file);
  if (!m_file)
    return Fault(error == FileError::NotRegular ? ImageFault::NotRegularFile : ImageFault::InputOpen, error.text);
  uint64_t length = 0;
  error = m_file->GetPermissions(m_permissions);
  if (!error.Failed()) error = m_file->GetLength(length);
  if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
  // Exactly 4 GiB is refused too: 2^32 cast to 32 bits would give a length of 0.
  if (length >= kFourGiB) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return ImageFault::None;
}

Fault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return ImageFault::ReadError;
  // Looked at before each read, so a stop falls between blocks.
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  const SystemError error = m_file->ReadAt(offset, out, count);
  if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
  if (m_progress) m_progress->Passed(count);
  return ImageFault::None;
}

Fault ImageInput::Close() {
  if (!m_file) return ImageFault::None;
  const SystemError error = m_file->Close();
  const Fault fault = error.Failed() ? Fault(ImageFault::ReadError, error.text) : Fault();
  m_file.reset();
  return fault;
}

}  // namespace romtrim
