#pragma once
// The input image of one trim: opened through the file interface (without sharing
// where the system has it), its length checked to fit the 32 bits the rules count in.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteProgress.h"
#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/ImageFault.h"

namespace romtrim {

class ImageInput {
 public:
  // InputOpen when the file cannot be opened, NotRegularFile for a folder, FIFO or
  // device, TooLarge at 4 GiB or more. Every fault carries the system's reason where
  // it gave one.
  // ReadWrite for a file that is changed where it stands, once it is checked.
  Fault Open(FileSystem& files, const std::string& path, OpenMode mode = OpenMode::Read);
  uint32_t Length() const { return m_length; }
  // What a file made from this image is given (FileApi's Permissions).
  uint32_t Permissions() const { return m_permissions; }
  // Reads exactly count bytes from offset; ReadError when the read fails or the file
  // ends sooner, Cancelled once the flag given to StopWhen is set.
  Fault ReadAt(uint32_t offset, void* out, uint32_t count);
  // Every read after this looks at cancel first (nullptr: none does).
  void StopWhen(const CancelFlag* cancel) { m_cancel = cancel; }
  // Every read after this, and every copy of the image's bytes, is told to progress
  // (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }
  ByteProgress* Progress() const { return m_progress; }
  // The bytes read from the start of the file are kept in head (capacity bytes, lent by
  // the caller for as long as this input is open), and a later read of bytes among them
  // is served from there: a small image's rules read the file once, not once each.
  void HoldHead(uint8_t* head, uint32_t capacity) {
    m_head = head;
    m_headCapacity = capacity;
    m_headHeld = 0;
  }
  // ReadError when the close fails (a file that is not open closes).
  Fault Close();
  // The open file, for a copy the back end makes itself; nullptr when none is open.
  File* Opened() { return m_file.get(); }

 private:
  std::unique_ptr<File> m_file;
  uint32_t m_length = 0;
  uint32_t m_permissions = NEW_FILE_PERMISSIONS;
  const CancelFlag* m_cancel = nullptr;
  ByteProgress* m_progress = nullptr;
  uint8_t* m_head = nullptr;
  uint32_t m_headCapacity = 0;
  uint32_t m_headHeld = 0;  // bytes 0..m_headHeld of the file are in m_head
};

}  // namespace romtrim
