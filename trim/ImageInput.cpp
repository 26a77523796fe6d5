/*
 * Opens the input of a trim, reads pieces of it and closes it, turning each file failure into a
 * TrimFault.
 */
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

TrimFault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (m_file.ReadAt(offset, out, count)) return TrimFault::None;
  // The caller asks for bytes within the length taken at Open, so running out means the file
  // shrank since.
  return m_file.LastError() == ERROR_HANDLE_EOF ? TrimFault::Changed : TrimFault::ReadError;
}

TrimFault ImageInput::Close() { return m_file.Close() ? TrimFault::None : TrimFault::ReadError; }
