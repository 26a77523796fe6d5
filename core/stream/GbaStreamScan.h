#pragma once
// The GBA rule (GbaTailRule) fed by an image read once, front to back: its bytes cut
// into 1 KiB blocks whatever the reads, each block told to the rule as it ends.
#include <cstdint>

#include "core/image/GbaRule.h"

namespace romtrim {

class GbaStreamScan {
 public:
  // The image's next bytes, in order (any count).
  void Feed(const uint8_t* bytes, uint32_t count);
  // After the last byte: what the rule keeps of the bytes fed.
  uint32_t KeptLength();

 private:
  void EndBlock();

  GbaTailRule m_rule;
  uint32_t m_length = 0;
  uint32_t m_block = 0;    // the block the next byte falls in
  uint32_t m_inBlock = 0;  // its bytes fed so far
  GbaBlockFill m_fill;     // their verdict
};

}  // namespace romtrim
