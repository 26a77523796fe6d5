#pragma once
// One trim of one image: its rule decides the kept length, then the safe output puts
// the kept bytes in place, over the input or into a new file. Every face (the
// dialog's batch, the command line) trims through this.
#include <cstdint>
#include <string>

#include "core/FileApi.h"
#include "core/GbaScan.h"
#include "core/ImageBuffer.h"
#include "core/ImageInput.h"
#include "core/ImageKind.h"
#include "core/TrimFault.h"

// How a trim treats an existing output that is read-only, hidden or system.
enum class ProtectedOutput : uint8_t {
  Clear,   // its attributes are cleared and it is replaced (put back if the trim fails)
  Refuse,  // OutputProtected, and it keeps every byte and attribute
};

struct TrimRequest {
  ImageKind kind = ImageKind::Nds;
  std::string input;
  std::string output;  // may name the input itself: the file is then cut in place
  ProtectedOutput protectedOutput = ProtectedOutput::Refuse;
  bool replaceExisting = true;     // false: an existing output other than the input is OutputExists
  bool checkTail = false;          // DS: TailHoldsData when the bytes cut away are not all fill
  bool writeWhenUnchanged = true;  // false: nothing is written for an image with nothing to cut
  // How a new file may share the input's blocks.
  CloneMode clone = CloneMode::Auto;
};

struct TrimReport {
  uint32_t length = 0;   // the input's length
  uint32_t kept = 0;     // what the rule keeps (also on TailHoldsData)
  bool inPlace = false;  // the output was the input
  bool written = false;  // the output was written or cut
  bool cloned = false;   // a new file written shares the input's blocks
};

class Trimmer {
 public:
  // The size of every read and write of a copy (and the GBA scan's window); the
  // buffer is allocated once, at the first trim.
  static constexpr uint32_t COPY_CHUNK = 1u << 20;
  static_assert(COPY_CHUNK >= GBA_SCAN_WINDOW, "the copy buffer is the scan's window too");

  explicit Trimmer(FileSystem& files) : m_files(files) {}
  Trimmer(const Trimmer&) = delete;
  Trimmer& operator=(const Trimmer&) = delete;

  // Trims, or with plan only, opens the input and works out the report without
  // touching any file. Nothing escapes as an exception.
  TrimFault Trim(const TrimRequest& request, TrimReport& report, bool plan = false);

 private:
  TrimFault Run(const TrimRequest& request, TrimReport& report, bool plan);
  TrimFault CheckOutput(const TrimRequest& request, const std::string& path);
  TrimFault TrimInPlace(const TrimRequest& request, uint32_t length, uint32_t kept);
  TrimFault TrimToNewFile(const TrimRequest& request, ImageInput& input, uint32_t kept, bool outputExists,
                          bool& cloned);
  bool Buffer();

  FileSystem& m_files;
  ImageBuffer m_buffer;
  bool m_haveBuffer = false;
};
