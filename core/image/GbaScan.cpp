/*
 * Finds a file's kept length by walking its blocks from the last down to block 1. Blocks come from
 * a window loaded to end at the block asked for, so the lower ones asked for next are already in
 * it.
 */
#include "core/image/GbaScan.h"

namespace romtrim {

namespace {

const uint32_t kWindowBlocks = GBA_SCAN_WINDOW / GBA_BLOCK_SIZE;

}  // namespace

uint32_t FileTailBlocks::BlockLength(uint32_t index) const {
  const uint32_t start = index * GBA_BLOCK_SIZE;
  return m_length - start < GBA_BLOCK_SIZE ? m_length - start : GBA_BLOCK_SIZE;
}

bool FileTailBlocks::Block(uint32_t index, const uint8_t*& data) {
  if (!(m_haveWindow && index >= m_firstBlock && index < m_endBlock) && !Load(index)) return false;
  data = m_window.data() + static_cast<size_t>(index - m_firstBlock) * GBA_BLOCK_SIZE;
  return true;
}

bool FileTailBlocks::Load(uint32_t index) {
  // Cleared first, so that a failed load leaves no half-filled window to be served.
  m_haveWindow = false;
  // Block 5000 loads blocks 3977 (5001 - 1024) to 5000; an index under 1024 loads from block 0.
  m_firstBlock = index + 1 > kWindowBlocks ? index + 1 - kWindowBlocks : 0;
  m_endBlock = index + 1;
  const uint32_t start = m_firstBlock * GBA_BLOCK_SIZE;
  // The last block may be partial, and its end multiplied out could reach 2^32 and wrap.
  const uint32_t end = m_endBlock == BlockCount() ? Length() : m_endBlock * GBA_BLOCK_SIZE;
  // A small image needs no more window than its own length.
  m_loadFault = ImageFault::ReadError;
  if (!m_window.Reserve(static_cast<uint64_t>(m_endBlock - m_firstBlock) * GBA_BLOCK_SIZE)) return false;
  m_loadFault = m_input.ReadAt(start, m_window.data(), end - start);
  if (m_loadFault != ImageFault::None) return false;
  m_haveWindow = true;
  return true;
}

Fault FindGbaKeptLength(FileTailBlocks& blocks, uint32_t& keptLength) {
  keptLength = 0;
  GbaTailRule rule;
  // An image of one block or none reads nothing.
  for (uint32_t n = blocks.BlockCount() > 0 ? blocks.BlockCount() - 1 : 0; n > 0 && !rule.Settled(); --n) {
    const uint8_t* data = nullptr;
    if (!blocks.Block(n, data)) return blocks.LoadFault();
    rule.Block(n, JudgeGbaBytes(data, blocks.BlockLength(n)));
  }
  keptLength = rule.KeptLength(blocks.Length());
  return ImageFault::None;
}

}  // namespace romtrim
