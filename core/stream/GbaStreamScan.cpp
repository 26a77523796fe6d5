/*
 * Cuts reads of any size into blocks and tells the rule each block's joined verdict in order: 1500
 * bytes end block 0 and leave 476 for KeptLength.
 */
#include "core/stream/GbaStreamScan.h"

namespace romtrim {

void GbaStreamScan::Feed(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    const uint32_t room = GBA_BLOCK_SIZE - m_inBlock;
    const uint32_t n = count < room ? count : room;
    // With both flags false the verdict is settled, so further bytes are only counted.
    if (m_fill.allFf || m_fill.allZero) m_fill = Join(m_fill, JudgeGbaBytes(bytes, n));
    m_inBlock += n;
    m_length += n;
    bytes += n;
    count -= n;
    if (m_inBlock == GBA_BLOCK_SIZE) EndBlock();
  }
}

void GbaStreamScan::EndBlock() {
  m_rule.Block(m_block, m_fill);
  ++m_block;
  m_inBlock = 0;
  m_fill = GbaBlockFill{};
}

uint32_t GbaStreamScan::KeptLength() {
  if (m_inBlock > 0) EndBlock();  // a partial last block, judged by its real bytes
  return m_rule.KeptLength(m_length);
}

}  // namespace romtrim
