/*
 * Works out the kept length of a GBA image from bytes fed front to back, in pieces of any size.
 * Feed gathers them into blocks, EndBlock notes the last block that breaks each fill, and
 * KeptLength closes a partial block, so it must come after the last Feed.
 */
#include "core/internal/GbaStreamScan.h"

#include <cstring>

#include "core/internal/GbaScan.h"

namespace romtrim {

namespace {

bool AllOf(const uint8_t* bytes, uint32_t count, uint8_t value) {
  uint32_t i = 0;
  // Only 0x00 and 0xFF have a matching word here, so value must be one of the two.
  const uint64_t word = value == 0 ? 0 : ~0ull;
  for (; i + 8 <= count; i += 8) {
    uint64_t got;
    std::memcpy(&got, bytes + i, 8);
    if (got != word) return false;
  }
  for (; i < count; ++i)
    if (bytes[i] != value) return false;
  return true;
}

}  // namespace

void GbaStreamScan::Feed(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    const uint32_t room = GBA_BLOCK_SIZE - m_inBlock;
    const uint32_t n = count < room ? count : room;
    // Once false, a flag stays so until EndBlock, which spares a mixed block further scanning.
    if (m_blockFf) m_blockFf = AllOf(bytes, n, 0xFF);
    if (m_blockZero) m_blockZero = AllOf(bytes, n, 0x00);
    m_inBlock += n;
    m_length += n;
    bytes += n;
    count -= n;
    if (m_inBlock == GBA_BLOCK_SIZE) EndBlock();
  }
}

void GbaStreamScan::EndBlock() {
  // Block 0 is never examined: it is kept whatever it holds.
  if (m_block > 0 && !m_blockFf) m_lastNotFf = m_block;
  if (m_block > 0 && !m_blockZero) m_lastNotZero = m_block;
  m_lastAllFf = m_blockFf;
  ++m_block;
  m_inBlock = 0;
  m_blockFf = m_blockZero = true;
}

uint32_t GbaStreamScan::KeptLength() {
  if (m_inBlock > 0) EndBlock();  // a partial last block, judged by its real bytes
  if (m_length == 0) return 0;
  return GbaKeptLength(m_length, m_lastAllFf ? m_lastNotFf : m_lastNotZero);
}

}  // namespace romtrim
