#pragma once
// The hashes of an open image file for the DAT rules: one read of the file gives the
// CRC-32 and the SHA-1 state of the whole and of its first kept bytes; a padded form's
// SHA-1 goes on from that state with the fill fed from memory. Only another digest
// (SHA-256, MD5) reads the bytes again.
#include <memory>

#include "core/DatMatch.h"
#include "core/ImageBuffer.h"
#include "core/image/ImageInput.h"

namespace romtrim {

class FileDigests : public ImageDigests {
 public:
  // input stays open while this is used; buffer is given bufferSize bytes at the first read.
  FileDigests(HashLibrary& library, ImageInput& input, ImageBuffer& buffer, uint32_t bufferSize)
      : m_library(library), m_input(input), m_buffer(buffer), m_bufferSize(bufferSize) {}

  // Reads the whole image once; kept (at most the length) is the other prefix asked for.
  Fault Read(uint32_t kept);

  uint64_t Length() const override { return m_input.Length(); }
  Fault Crc32(uint64_t prefix, uint32_t& crc) override;
  Fault Hash(HashKind kind, uint64_t prefix, uint8_t fill, uint64_t size, std::string& hex) override;
  // Whether every byte past the kept ones is fill (as Read found them).
  bool RestAll(uint8_t fill) const { return fill == 0x00 ? m_restAllZero : m_restAllFf; }

 private:
  // Feeds [from, to) to hasher (when given) and to the CRC-32 crc.
  Fault Stream(uint32_t from, uint32_t to, Hasher* hasher, uint32_t* crc, bool scanRest = false);

  HashLibrary& m_library;
  ImageInput& m_input;
  ImageBuffer& m_buffer;
  uint32_t m_bufferSize;
  uint32_t m_kept = 0;
  uint32_t m_crcKept = 0;
  uint32_t m_crcAll = 0;
  bool m_restAllFf = true;
  bool m_restAllZero = true;
  std::unique_ptr<Hasher> m_sha1Kept;
  std::unique_ptr<Hasher> m_sha1All;
};

}  // namespace romtrim
