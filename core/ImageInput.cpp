#include "core/ImageInput.h"

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

TrimFault ImageInput::Open(FileSystem& files, const std::string& path) {
  SystemError error;
  m_file = files.Open(path, OpenMode::Read, error);
  m_reason = error.text;
  if (!m_file) return error == FileError::NotRegular ? TrimFault::NotRegularFile : TrimFault::InputOpen;
  m_permissions = m_file->Permissions();
  uint64_t length = 0;
  if (!m_file->GetLength(length)) {
    m_reason = m_file->LastError().text;
    return TrimFault::ReadError;
  }
  if (length >= kFourGiB) return TrimFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return TrimFault::None;
}

TrimFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return TrimFault::ReadError;
  if (m_file->ReadAt(offset, out, count)) return TrimFault::None;
  m_reason = m_file->LastError().text;
  return TrimFault::ReadError;
}

TrimFault ImageInput::Close() {
  if (!m_file) return TrimFault::None;
  const bool closed = m_file->Close();
  if (!closed) m_reason = m_file->LastError().text;
  m_file.reset();
  return closed ? TrimFault::None : TrimFault::ReadError;
}
