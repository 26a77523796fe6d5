#pragma once
// The GBA rule (GbaTailRule) fed from the end of a file: its blocks are read from the
// end down, in large reads, only until the rule is settled (a file's fill tail alone).
#include <cstdint>

#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/image/GbaRule.h"
#include "core/image/ImageInput.h"

namespace romtrim {

// The blocks of an open image of Length() bytes (the last one may be partial), read
// in large reads that run backwards from its end, into a window the caller lends
// (GBA_SCAN_WINDOW bytes at least).
constexpr uint32_t GBA_SCAN_WINDOW = 1u << 20;
class FileTailBlocks {
 public:
  FileTailBlocks(ImageInput& input, ImageBuffer& window) : m_input(input), m_window(window), m_length(input.Length()) {}
  uint32_t Length() const { return m_length; }
  uint32_t BlockCount() const { return m_length / GBA_BLOCK_SIZE + (m_length % GBA_BLOCK_SIZE != 0 ? 1 : 0); }
  // The real bytes of block index (GBA_BLOCK_SIZE but for a partial last block).
  uint32_t BlockLength(uint32_t index) const;
  // Points data at block index; false when it cannot be read (LoadFault says why).
  bool Block(uint32_t index, const uint8_t*& data);
  Fault LoadFault() const { return m_loadFault; }

 private:
  bool Load(uint32_t index);

  ImageInput& m_input;
  ImageBuffer& m_window;
  uint32_t m_length;
  bool m_haveWindow = false;
  uint32_t m_firstBlock = 0;
  uint32_t m_endBlock = 0;  // one past the last block in the window
  Fault m_loadFault = ImageFault::ReadError;
};

// The number of leading bytes to keep: min((n + 1) x 1 KiB, length) for the last
// kept block n; 0 for an empty image. ReadError when a block cannot be read (Cancelled
// when the read was stopped).
Fault FindGbaKeptLength(FileTailBlocks& blocks, uint32_t& keptLength);

}  // namespace romtrim
