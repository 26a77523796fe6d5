#include "core/internal/ImageInput.h"

namespace romtrim {

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

Fault ImageInput::Open(FileSystem& files, const std::string& path, OpenMode mode) {
  SystemError error;
  m_file = files.Open(path, mode, error);
  if (!m_file)
    return Fault(error == FileError::NotRegular ? ImageFault::NotRegularFile : ImageFault::InputOpen, error.text);
  m_permissions = m_file->Permissions();
  uint64_t length = 0;
  if (!m_file->GetLength(length)) return Fault(ImageFault::ReadError, m_file->LastError().text);
  if (length >= kFourGiB) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return ImageFault::None;
}

Fault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return ImageFault::ReadError;
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  if (m_file->ReadAt(offset, out, count)) {
    if (m_progress) m_progress->Passed(count);
    return ImageFault::None;
  }
  return Fault(ImageFault::ReadError, m_file->LastError().text);
}

Fault ImageInput::Close() {
  if (!m_file) return ImageFault::None;
  const bool closed = m_file->Close();
  const Fault fault = closed ? Fault() : Fault(ImageFault::ReadError, m_file->LastError().text);
  m_file.reset();
  return fault;
}

}  // namespace romtrim
