/*
 * Reads a source strictly forward and turns each mismatch with its declared length into a
 * ReadError. Open must come first, since until then the length is 0 and Fill refuses any byte;
 * CheckEnd belongs after the last Fill.
 */
#include "core/stream/StreamReader.h"

namespace romtrim {

const char* const STREAM_SHORTER = "the archive entry is shorter than it declares";
const char* const STREAM_LONGER = "the archive entry is longer than it declares";

Fault StreamReader::Open() {
  const uint64_t declared = m_source.Length();
  if (declared > 0xFFFFFFFFull) return ImageFault::TooLarge;
  m_length = static_cast<uint32_t>(declared);
  return Fault();
}

Fault StreamReader::Fill(uint8_t* out, uint32_t count) {
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  // m_position never passes m_length, so the subtraction cannot wrap.
  if (count > m_length - m_position) return Fault(ImageFault::ReadError, STREAM_LONGER);
  for (uint32_t filled = 0; filled < count;) {
    uint32_t got = 0;
    const SystemError error = m_source.Read(out + filled, count - filled, got);
    if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
    if (got == 0) return Fault(ImageFault::ReadError, STREAM_SHORTER);
    // A source that says it gave more than was asked for is damaged all the same.
    if (got > count - filled) return Fault(ImageFault::ReadError, STREAM_LONGER);
    filled += got;
  }
  // Moves only once all count bytes are in; after a failed Fill the source may stand further on
  // than m_position, so the read cannot be repeated.
  m_position += count;
  if (m_progress && count != 0) m_progress->Passed(count);
  return Fault();
}

Fault StreamReader::CheckEnd() {
  if (Cancelled(m_cancel)) return ImageFault::Cancelled;
  // Only trying to read one byte more shows whether the source goes on.
  uint8_t probe = 0;
  uint32_t got = 0;
  const SystemError error = m_source.Read(&probe, 1, got);
  if (error.Failed()) return Fault(ImageFault::ReadError, error.text);
  return got == 0 ? Fault() : Fault(ImageFault::ReadError, STREAM_LONGER);
}

}  // namespace romtrim
