#include "core/ImageInput.h"

namespace {

const uint64_t kFourGiB = 1ull << 32;

}  // namespace

TrimFault ImageInput::Open(FileSystem& files, const std::string& path) {
  FileError error = FileError::None;
  m_file = files.Open(path, OpenMode::Read, error);
  if (!m_file) return error == FileError::NotRegular ? TrimFault::NotRegularFile : TrimFault::InputOpen;
  m_permissions = m_file->Permissions();
  uint64_t length = 0;
  if (!m_file->GetLength(length)) return TrimFault::ReadError;
  if (length >= kFourGiB) return TrimFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return TrimFault::None;
}

TrimFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file || !m_file->ReadAt(offset, out, count)) return TrimFault::ReadError;
  return TrimFault::None;
}

TrimFault ImageInput::Close() {
  if (!m_file) return TrimFault::None;
  const bool closed = m_file->Close();
  m_file.reset();
  return closed ? TrimFault::None : TrimFault::ReadError;
}
