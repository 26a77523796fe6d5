#include "trim/ImageInput.h"

namespace {

const ULONGLONG kFourGiB = 1ull << 32;

}  // namespace

TrimFault ImageInput::Open(const char* path) {
  if (!m_file.Open(path, CFile::modeRead)) return TrimFault::InputOpen;
  ULONGLONG length = 0;
  if (!m_file.GetLength(length)) return TrimFault::ReadError;
  if (length >= kFourGiB) return TrimFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return TrimFault::None;
}

TrimFault ImageInput::ReadAll(ImageBuffer& buffer, uint64_t bufferSize) {
  if (!buffer.Allocate(bufferSize)) return TrimFault::OutOfMemory;
  UINT got = 0;
  if (!m_file.Seek(0, CFile::begin) || !m_file.Read(buffer.data(), m_length, got)) return TrimFault::ReadError;
  return got == m_length ? TrimFault::None : TrimFault::Changed;
}

TrimFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  return m_file.ReadAt(offset, out, count) ? TrimFault::None : TrimFault::ReadError;
}

TrimFault ImageInput::Close() { return m_file.Close() ? TrimFault::None : TrimFault::ReadError; }
