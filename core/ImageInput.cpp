#include "core/ImageInput.h"

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

ImageFault ImageInput::Open(FileSystem& files, const std::string& path, OpenMode mode) {
  SystemError error = files.Open(path, mode, m_file);
  m_reason = error.text;
  if (!m_file) return error == FileError::NotRegular ? ImageFault::NotRegularFile : ImageFault::InputOpen;
  uint64_t length = 0;
  error = m_file->GetPermissions(m_permissions);
  if (!error.Failed()) error = m_file->GetLength(length);
  if (error.Failed()) {
    m_reason = error.text;
    return ImageFault::ReadError;
  }
  if (length >= kFourGiB) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return ImageFault::None;
}

ImageFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return ImageFault::ReadError;
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  const SystemError error = m_file->ReadAt(offset, out, count);
  if (!error.Failed()) return ImageFault::None;
  m_reason = error.text;
  return ImageFault::ReadError;
}

ImageFault ImageInput::Close() {
  if (!m_file) return ImageFault::None;
  const SystemError error = m_file->Close();
  const bool closed = !error.Failed();
  if (!closed) m_reason = error.text;
  m_file.reset();
  return closed ? ImageFault::None : ImageFault::ReadError;
}
