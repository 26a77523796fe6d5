#pragma once
// The input image of one trim: opened through the file interface (without sharing
// where the system has it), its length checked to fit the 32 bits the rules count in.
#include <cstdint>
#include <memory>
#include <string>

#include "core/FileApi.h"
#include "core/TrimFault.h"

class ImageInput {
 public:
  // InputOpen when the file cannot be opened, NotRegularFile for a folder, FIFO or
  // device, TooLarge at 4 GiB or more.
  TrimFault Open(FileSystem& files, const std::string& path);
  uint32_t Length() const { return m_length; }
  // What a file made from this image is given (FileApi's Permissions).
  uint32_t Permissions() const { return m_permissions; }
  // Reads exactly count bytes from offset; ReadError when the read fails or the file
  // ends sooner.
  TrimFault ReadAt(uint32_t offset, void* out, uint32_t count);
  TrimFault Close();

 private:
  std::unique_ptr<File> m_file;
  uint32_t m_length = 0;
  uint32_t m_permissions = NEW_FILE_PERMISSIONS;
};
