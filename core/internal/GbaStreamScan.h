#pragma once
// The GBA tail scan of an image read once, front to back: the same rule as
// FindGbaKeptLength's scans from the end, kept in a few facts per block. The scan from
// the end lowers past trailing 0xFF blocks, and only when the last block is not all
// 0xFF past trailing 0x00 blocks, never to block 0: so the last kept block is the last
// block from 1 on that is not all 0xFF (the last block all 0xFF) or not all 0x00.
#include <cstdint>

namespace romtrim {

class GbaStreamScan {
 public:
  // The image's next bytes, in order (any count: blocks are cut at 1 KiB whatever the
  // reads).
  void Feed(const uint8_t* bytes, uint32_t count);
  // After the last byte: what the rule keeps of the bytes fed.
  uint32_t KeptLength();

 private:
  void EndBlock();

  uint32_t m_length = 0;
  uint32_t m_block = 0;      // the block the next byte falls in
  uint32_t m_inBlock = 0;    // its bytes fed so far
  bool m_blockFf = true;     // they are all 0xFF
  bool m_blockZero = true;   // all 0x00
  uint32_t m_lastNotFf = 0;  // the last block from 1 on not all 0xFF; 0 for none
  uint32_t m_lastNotZero = 0;
  bool m_lastAllFf = false;  // the last block ended is all 0xFF
};

}  // namespace romtrim
