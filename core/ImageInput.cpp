#include "core/ImageInput.h"

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

ImageFault ImageInput::Open(FileSystem& files, const std::string& path, OpenMode mode) {
  SystemError error;
  m_file = files.Open(path, mode, error);
  m_reason = error.text;
  if (!m_file) return error == FileError::NotRegular ? ImageFault::NotRegularFile : ImageFault::InputOpen;
  m_permissions = m_file->Permissions();
  uint64_t length = 0;
  if (!m_file->GetLength(length)) {
    m_reason = m_file->LastError().text;
    return ImageFault::ReadError;
  }
  if (length >= kFourGiB) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return ImageFault::None;
}

ImageFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return ImageFault::ReadError;
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  if (m_file->ReadAt(offset, out, count)) {
    if (m_progress) m_progress->Passed(count);
    return ImageFault::None;
  }
  m_reason = m_file->LastError().text;
  return ImageFault::ReadError;
}

ImageFault ImageInput::Close() {
  if (!m_file) return ImageFault::None;
  const bool closed = m_file->Close();
  if (!closed) m_reason = m_file->LastError().text;
  m_file.reset();
  return closed ? ImageFault::None : ImageFault::ReadError;
}
