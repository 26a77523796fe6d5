#pragma once
// Restoring a trimmed image: padding it with a fill byte back to its cartridge size,
// so that it matches the dumps it was cut from. A DS image's size is its chip
// capacity (128 KiB << byte 0x14); a GBA header holds none, so a GBA size is given
// or guessed (the next power of two). Over the input the file is extended and, on
// any failure, cut back to its own length; into a new file it goes through a working
// file (SafeOutput).
#include <cstdint>
#include <string>

#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageKind.h"
#include "core/OutputTarget.h"
#include "core/RestoreLimit.h"

namespace romtrim {

// A restore's request is its target (in place: the input itself is extended, and on a
// stop cut back to its length; an existing output is kept unless asked) and its size.
struct RestoreRequest : OutputTarget {
  RestoreRequest() { replaceExisting = false; }
  ImageKind kind = ImageKind::Nds;
  uint8_t fill = 0xFF;
  uint64_t gbaSize = 0;  // 0: the next power of two at or above the image's length
  uint64_t size = 0;     // any kind: exactly this size (a DAT rom's); 0: the kind's own
  // An image that is full already is copied whole to its output all the same (-o).
  bool writeWhenFull = false;
};

// What was done at the target (written: the output was written or extended; cloned:
// it shares the image's blocks, the fill written), and the size worked out.
struct RestoreReport : OutputDone {
  uint32_t length = 0;   // the input's length
  uint64_t padded = 0;   // the size it is padded to (0 when not known)
  bool guessed = false;  // a GBA size worked out, not given
  bool inPlace = false;  // the input itself was (or would be) extended
};

class ImageInput;

class Restorer {
 public:
  static constexpr uint32_t CHUNK = 1u << 20;

  explicit Restorer(FileSystem& files) : m_files(files) {}
  Restorer(const Restorer&) = delete;
  Restorer& operator=(const Restorer&) = delete;
  // The bytes each restore reads and copies are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }

  // Restores, or with plan, makes every check the restore makes before it writes and
  // works out the report, touching nothing. An image at
  // its size already is no fault, and nothing is written for it (report.padded ==
  // report.length). Nothing escapes as an exception.
  // A size that is refused is one of the faults from CapacityBelowImage on.
  Fault Restore(const RestoreRequest& request, RestoreReport& report, bool plan = false);

 private:
  Fault Run(const RestoreRequest& request, RestoreReport& report, bool plan);
  Fault Plan(const RestoreRequest& request, ImageInput& input, RestoreReport& report);
  FileSystem& m_files;
  ImageBuffer m_buffer;  // reserved at the first restore
  ByteProgress* m_progress = nullptr;
};

}  // namespace romtrim
