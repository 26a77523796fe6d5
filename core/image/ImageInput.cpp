/*
 * Opens one image, reads from it and closes it, turning system errors into faults. Reads are
 * served first from the head buffer, if one is lent, and then from the file. ReadAt needs a file
 * opened before, and Close empties the head so that a later file is not served old bytes.
 */
#include "core/image/ImageInput.h"

#include <cstring>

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
  if (!error.Failed()) error = m_file->LengthAtOpen(length);
  // The file stays open after this fault and the next, until Close or destruction.
  if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
  if (length >= kFourGiB) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(length);
  return ImageFault::None;
}

Fault ImageInput::ReadAt(uint32_t offset, void* out, uint32_t count) {
  if (!m_file) return ImageFault::ReadError;
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  uint8_t* bytes = static_cast<uint8_t*>(out);
  // With 512 bytes held, a read of 20 from 500 takes 12 from the head and 8 from the file at 512.
  const uint32_t held = offset < m_headHeld ? (count < m_headHeld - offset ? count : m_headHeld - offset) : 0;
  if (held > 0) std::memcpy(bytes, m_head + offset, held);
  if (held < count) {
    const uint32_t from = offset + held;
    const SystemError error = m_file->ReadAt(from, bytes + held, count - held);
    if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
    // What was read right after the bytes held, up to the head's end, is held too.
    const uint64_t end = static_cast<uint64_t>(offset) + count;
    // Only a read that starts just where the held bytes end is added, or the head would have a
    // gap.
    if (m_head && from == m_headHeld && from < m_headCapacity) {
      const uint32_t upTo = end < m_headCapacity ? static_cast<uint32_t>(end) : m_headCapacity;
      std::memcpy(m_head + from, bytes + held, upTo - from);
      m_headHeld = upTo;
    }
  }
  // Bytes served from the head count as passed too; a failed read counts none.
  if (m_progress) m_progress->Passed(count);
  return ImageFault::None;
}

Fault ImageInput::Close() {
  if (!m_file) return ImageFault::None;
  const SystemError error = m_file->Close();
  const Fault fault = error.Failed() ? Fault(ImageFault::ReadError, error.text) : Fault();
  m_file.reset();
  m_headHeld = 0;
  return fault;
}

}  // namespace romtrim
