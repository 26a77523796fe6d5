/*
 * Works out an image's checksums in one pass, split at the kept length. Read must succeed before
 * Crc32 or Hash is asked: it saves the CRC-32 and SHA-1 state at the split and at the end, and
 * notes whether the rest is all one fill. Hash continues a copy of a saved state where it can, and
 * otherwise streams the prefix again.
 */
#include "core/dat/FileDigests.h"

#include "core/image/Fill.h"

namespace romtrim {

Fault FileDigests::Stream(uint32_t from, uint32_t to, Hasher* hasher, uint32_t* crc, bool scanRest) {
  if (from < to && !m_buffer.Reserve(m_bufferSize)) return ImageFault::OutOfMemory;
  for (uint32_t at = from; at < to;) {
    // Compared by what remains, since at + m_bufferSize could wrap near 4 GiB.
    const uint32_t count = to - at < m_bufferSize ? to - at : m_bufferSize;
    const Fault fault = m_input.ReadAt(at, m_buffer.data(), count);
    if (fault != ImageFault::None) return fault;
    if (hasher) hasher->Update(m_buffer.data(), count);
    if (crc) *crc = m_library.Crc32(*crc, m_buffer.data(), count);
    // Once a block fails, the flag stays false and later blocks are not scanned for that fill.
    if (scanRest && m_restAllFf) m_restAllFf = AllBytesAre(m_buffer.data(), count, 0xFF);
    if (scanRest && m_restAllZero) m_restAllZero = AllBytesAre(m_buffer.data(), count, 0x00);
    at += count;
  }
  return ImageFault::None;
}

Fault FileDigests::Read(uint32_t kept) {
  m_kept = kept < m_input.Length() ? kept : m_input.Length();
  m_sha1All = m_library.Start(HashKind::Sha1);
  if (!m_sha1All) return ImageFault::OutOfMemory;
  m_crcKept = 0;
  Fault fault = Stream(0, m_kept, m_sha1All.get(), &m_crcKept);
  if (fault != ImageFault::None) return fault;
  // The copy holds the state at the split while m_sha1All goes on to the end.
  m_sha1Kept = m_sha1All->Clone();
  if (!m_sha1Kept) return ImageFault::OutOfMemory;
  uint32_t crcRest = 0;
  m_restAllFf = m_restAllZero = true;
  fault = Stream(m_kept, m_input.Length(), m_sha1All.get(), &crcRest, true);
  // With 100 of 128 bytes kept, the CRC-32 of the first 100 is joined to that of the other 28.
  m_crcAll = m_library.Crc32Combine(m_crcKept, crcRest, m_input.Length() - m_kept);
  return fault;
}

Fault FileDigests::Crc32(uint64_t prefix, uint32_t& crc) {
  // Only the two prefixes that Read measured can be answered.
  if (prefix != m_kept && prefix != m_input.Length()) return ImageFault::ReadError;
  crc = prefix == m_input.Length() ? m_crcAll : m_crcKept;
  return ImageFault::None;
}

Fault FileDigests::Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) {
  if (!m_sha1All || !m_sha1Kept || prefix > m_input.Length() || size < prefix) return ImageFault::ReadError;
  std::unique_ptr<Hasher> hasher;
  if (kind == HashKind::Sha1 && (prefix == m_input.Length() || prefix == m_kept)) {
    // Finishing a copy leaves the saved state usable for the next fill or size.
    hasher = (prefix == m_input.Length() ? m_sha1All : m_sha1Kept)->Clone();
    if (!hasher) return ImageFault::OutOfMemory;
  } else {
    hasher = m_library.Start(kind);
    if (!hasher) return ImageFault::OutOfMemory;
    const Fault fault = Stream(0, static_cast<uint32_t>(prefix), hasher.get(), nullptr);
    if (fault != ImageFault::None) return fault;
  }
  FeedRun(*hasher, fill, size - prefix);
  return hasher->Finish(hex);
}

}  // namespace romtrim
