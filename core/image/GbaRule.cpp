/*
 * Judges blocks for fill and keeps, as they are told, the candidates from which the kept length is
 * taken.
 */
#include "core/image/GbaRule.h"

#include "core/image/Fill.h"

namespace romtrim {

// A block all 0xFF is no block all 0x00 (count > 0): one compare then, not two.
GbaBlockFill JudgeGbaBytes(const uint8_t* bytes, uint32_t count) {
  GbaBlockFill fill;
  fill.allFf = AllBytesAre(bytes, count, 0xFF);
  fill.allZero = count == 0 || (!fill.allFf && AllBytesAre(bytes, count, 0x00));
  return fill;
}

uint32_t GbaKeptLength(uint32_t length, uint32_t lastKept) {
  // In 64 bits, since lastKept 0x3FFFFF gives 0x400000 x 0x400 = 2^32, which would wrap to 0 in
  // 32.
  const uint64_t kept = (static_cast<uint64_t>(lastKept) + 1) * GBA_BLOCK_SIZE;
  return kept < length ? static_cast<uint32_t>(kept) : length;
}

void GbaTailRule::Block(uint32_t index, GbaBlockFill fill) {
  if (!m_haveLast || index >= m_lastIndex) {
    m_haveLast = true;
    m_lastIndex = index;
    m_last = fill;
  }
  if (index == 0) return;
  // Both fills are tracked, as the last block, which picks between them, may be told late.
  if (!fill.allFf && index > m_lastNotFf) m_lastNotFf = index;
  if (!fill.allZero && index > m_lastNotZero) m_lastNotZero = index;
}

}  // namespace romtrim
