#pragma once
// The input image of one trim: opened without sharing, its length checked to fit
// the 32 bits the rules count in.
#include <cstdint>

#include "afx/AfxFile.h"
#include "trim/TrimResult.h"

class ImageInput {
 public:
  // InputOpen when the file cannot be opened, TooLarge at 4 GiB or more.
  TrimFault Open(const char* path);
  uint32_t Length() const { return m_length; }
  // Reads exactly count bytes from offset: ReadError when the read fails, Changed when
  // the file ends before them.
  TrimFault ReadAt(uint32_t offset, void* out, uint32_t count);
  TrimFault Close();

 private:
  CFile m_file;
  uint32_t m_length = 0;
};
