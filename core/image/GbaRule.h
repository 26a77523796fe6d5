#pragma once
// The GBA rule, once, for every way of feeding it blocks: the image is cut into 1 KiB
// blocks (the last may be partial); a block is fill when all its real bytes are 0xFF,
// or all 0x00; the fill of the tail is the last block's (0xFF when it is all 0xFF,
// else 0x00); the last kept block is the last one from 1 on that is not all that fill
// (block 0 is kept whatever it holds, never examined). A file feeds the blocks from
// its end down and stops once the rule is settled; a stream feeds them all in order.
#include <cstdint>

namespace romtrim {

constexpr uint32_t GBA_BLOCK_SIZE = 0x400;

// What a block, or a piece of one, is all of.
struct GbaBlockFill {
  bool allFf = true;
  bool allZero = true;
};

// The verdict on count bytes of one block; pieces of a block are joined with Join.
GbaBlockFill JudgeGbaBytes(const uint8_t* bytes, uint32_t count);
inline GbaBlockFill Join(GbaBlockFill a, GbaBlockFill b) { return {a.allFf && b.allFf, a.allZero && b.allZero}; }

// What the rule keeps of an image of length bytes whose last kept block is lastKept
// (0 when no block after block 0 is kept): min((lastKept + 1) x 1 KiB, length).
uint32_t GbaKeptLength(uint32_t length, uint32_t lastKept);

class GbaTailRule {
 public:
  // Block index's verdict. The kept length is the rule's once the last block has been
  // told and every block above the last kept one: all the blocks (any order), or the
  // blocks from the end down until Settled.
  void Block(uint32_t index, GbaBlockFill fill);
  // Fed from the end down, no lower block can change the kept length.
  bool Settled() const { return m_haveLast && LastKept() != 0; }
  // What the rule keeps of an image of length bytes (0 for an empty one).
  uint32_t KeptLength(uint32_t length) const { return length == 0 ? 0 : GbaKeptLength(length, LastKept()); }

 private:
  uint32_t LastKept() const { return m_last.allFf ? m_lastNotFf : m_lastNotZero; }

  bool m_haveLast = false;
  uint32_t m_lastIndex = 0;  // the highest block told
  GbaBlockFill m_last;       // its verdict
  uint32_t m_lastNotFf = 0;  // the highest block from 1 on not all 0xFF; 0 for none
  uint32_t m_lastNotZero = 0;
};

}  // namespace romtrim
