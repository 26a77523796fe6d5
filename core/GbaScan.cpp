/*
 * Finds how much of a GBA image to keep by walking back from its last block while the blocks are
 * all 0xFF or, if the last one is not, all 0x00. Blocks come through a window of the file that is
 * loaded again on a miss. A false from Block travels up to FindGbaKeptLength, which returns the
 * fault that Load recorded.
 */
#include "core/internal/GbaScan.h"

#include <cstring>

namespace romtrim {

namespace {

const uint32_t kWindowBlocks = GBA_SCAN_WINDOW / GBA_BLOCK_SIZE;

// A partial last block counts as fill when its real bytes are all fill.
bool IsFill(FileTailBlocks& blocks, uint32_t index, const uint8_t* reference, bool& fill) {
  const uint8_t* data = nullptr;
  if (!blocks.Block(index, data)) return false;
  fill = std::memcmp(data, reference, blocks.BlockLength(index)) == 0;
  return true;
}

// Lowers n past trailing blocks of fill, stopping at block 1 at the lowest.
bool ScanDown(FileTailBlocks& blocks, const uint8_t* reference, uint32_t& n) {
  bool fill = true;
  while (n > 0) {
    if (!IsFill(blocks, n, reference, fill)) return false;
    if (!fill) break;
    --n;
  }
  return true;
}

}  // namespace

uint32_t FileTailBlocks::BlockLength(uint32_t index) const {
  const uint32_t start = index * GBA_BLOCK_SIZE;
  return m_length - start < GBA_BLOCK_SIZE ? m_length - start : GBA_BLOCK_SIZE;
}

bool FileTailBlocks::Block(uint32_t index, const uint8_t*& data) {
  if (!(m_haveWindow && index >= m_firstBlock && index < m_endBlock) && !Load(index)) return false;
  // The pointer holds until the next Load, which refills the window.
  data = m_window.data() + static_cast<size_t>(index - m_firstBlock) * GBA_BLOCK_SIZE;
  return true;
}

bool FileTailBlocks::Load(uint32_t index) {
  // Cleared first, so that a load that fails leaves no window for Block to hit.
  m_haveWindow = false;
  // The window ends at the block asked for, as the scan goes down from there. With 4 blocks to a
  // window, index 9 would load blocks 6 to 9, and index 2 blocks 0 to 2.
  m_firstBlock = index + 1 > kWindowBlocks ? index + 1 - kWindowBlocks : 0;
  m_endBlock = index + 1;
  const uint32_t start = m_firstBlock * GBA_BLOCK_SIZE;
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
  if (blocks.Length() == 0) return ImageFault::None;
  uint8_t allFF[GBA_BLOCK_SIZE];
  uint8_t all00[GBA_BLOCK_SIZE];
  std::memset(allFF, 0xFF, sizeof allFF);
  std::memset(all00, 0x00, sizeof all00);
  const uint32_t last = blocks.BlockCount() - 1;
  uint32_t n = last;
  if (!ScanDown(blocks, allFF, n)) return blocks.LoadFault();
  // 0x00 is tried only when no 0xFF block was dropped, so one trim never cuts both fills. With
  // last at 9 and blocks 7 to 9 all 0xFF, n is 6 and seven blocks are kept, even if block 6 is all
  // 0x00.
  if (n == last && !ScanDown(blocks, all00, n)) return blocks.LoadFault();
  keptLength = GbaKeptLength(blocks.Length(), n);
  return ImageFault::None;
}

uint32_t GbaKeptLength(uint32_t length, uint32_t lastKept) {
  // In 64 bits, as the end of the last block can be 2^32 for an image just short of 4 GiB.
  const uint64_t kept = (static_cast<uint64_t>(lastKept) + 1) * GBA_BLOCK_SIZE;
  return kept < length ? static_cast<uint32_t>(kept) : length;
}

}  // namespace romtrim
