/*
 * Feeds test bytes to the core through its reading interface, from memory or from a function that
 * makes them. Each source only moves forward, so it serves one pass.
 */
#include "StreamSources.h"

#include <algorithm>
#include <cstring>

using namespace romtrim;

const char* const SOURCE_FAILURE = "Damaged archive: CRC mismatch";

namespace {

const uint32_t kSteps[] = {1, 4095, (1u << 20) + 3};

}  // namespace

SystemError MemorySource::Read(void* out, uint32_t count, uint32_t& got) {
  got = 0;
  if (m_at >= m_failAt) return SystemError(FileError::Other, 0, SOURCE_FAILURE);
  const uint64_t left = m_bytes.size() - std::min<uint64_t>(m_at, m_bytes.size());
  uint64_t n = std::min<uint64_t>({count, kSteps[m_turn++ % 3], left});
  // Stops short of the failing offset, so the bytes before it still arrive and the next read fails
  // exactly there.
  if (m_failAt != UINT64_MAX) n = std::min<uint64_t>(n, m_failAt - m_at);
  if (n != 0) std::memcpy(out, m_bytes.data() + m_at, static_cast<size_t>(n));
  m_at += n;
  got = static_cast<uint32_t>(n);
  return SystemError();
}

SystemError MadeSource::Read(void* out, uint32_t count, uint32_t& got) {
  got = static_cast<uint32_t>(std::min<uint64_t>(count, m_length - m_at));
  m_make(m_at, static_cast<uint8_t*>(out), got);
  m_at += got;
  return SystemError();
}
