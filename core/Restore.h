#pragma once
// Restoring a trimmed image: padding it with a fill byte back to its cartridge size,
// so that it matches the dumps it was cut from. A DS image's size is its chip
// capacity (128 KiB << byte 0x14); a GBA header holds none, so a GBA size is given
// or guessed (the next power of two). Over the input the file is extended and, on
// any failure, cut back to its own length; into a new file it goes through a working
// file (SafeOutput).
#include <cstdint>
#include <string>

#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageInput.h"
#include "core/ImageKind.h"

// No restored image is larger than this: a capacity byte beyond it is taken for a
// broken header.
constexpr uint64_t RESTORE_LIMIT = 1ull << 30;

// Why the size an image would be padded to is refused.
enum class PadProblem : uint8_t {
  None,
  CapacityBelowImage,  // the DS chip capacity is less than the image
  CapacityOverLimit,   // the DS chip capacity is more than RESTORE_LIMIT
  SizeBelowImage,      // the GBA size asked for is less than the image
  SizeOverLimit,       // the GBA size (asked for or guessed) is more than RESTORE_LIMIT
  Empty,               // an empty GBA file has no size to guess from
};

// A restore failed by a file fault (as a trim's, with the system's reason where it
// gave one) or by the size it would pad to.
struct RestoreFault {
  ImageFault file = ImageFault::None;
  PadProblem pad = PadProblem::None;
  std::string reason;

  RestoreFault() = default;
  RestoreFault(ImageFault ofFile, PadProblem ofPad, std::string systemReason = {})
      : file(ofFile), pad(ofPad), reason(std::move(systemReason)) {}
  bool Failed() const { return file != ImageFault::None || pad != PadProblem::None; }
};

// A short English reason, e.g. "the chip capacity (byte 0x14) is less than the image"
// (the system's reason is not in it: DescribeOutputFault tells both).
const char* DescribeRestoreFault(const RestoreFault& fault);
// The file fault of a restore as a trim's.
inline Fault FileFaultOf(const RestoreFault& fault) { return Fault(fault.file, fault.reason); }

struct RestoreRequest {
  ImageKind kind = ImageKind::Nds;
  std::string input;
  std::string output;  // the new file; not used in place
  // Asked for by the user (romtrim -i): the input itself is extended. Otherwise an
  // output that is the input, by its spelling or through a link, is OutputIsInput.
  bool inPlace = false;
  uint8_t fill = 0xFF;
  uint64_t gbaSize = 0;  // 0: the next power of two at or above the image's length
  uint64_t size = 0;     // any kind: exactly this size (a DAT rom's); 0: the kind's own
  bool replaceExisting = false;
  CloneMode clone = CloneMode::Auto;  // how a new file may share the input's blocks
  // Once set, the restore stops between blocks: Cancelled, no output made, and an input
  // extended in place cut back to its length.
  const CancelFlag* cancel = nullptr;
  // An image that is full already is copied whole to its output all the same (-o).
  bool writeWhenFull = false;
  // An existing output that already holds the restored bytes is left as it is (upToDate).
  bool keepSameOutput = false;
};

struct RestoreReport {
  uint32_t length = 0;    // the input's length
  uint64_t padded = 0;    // the size it is padded to (0 when not known)
  bool guessed = false;   // a GBA size worked out, not given
  bool inPlace = false;   // the input itself was (or would be) extended
  bool written = false;   // the output was written or extended
  bool upToDate = false;  // the existing output held the restored bytes already
  bool cloned = false;    // a new file written shares the image's blocks (the fill is written)
  // Written, but the folder could not be flushed after the move (FOLDER_NOT_FLUSHED_NOTE),
  // for the system's reason.
  bool folderNotFlushed = false;
  std::string folderReason;
};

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
  RestoreFault Restore(const RestoreRequest& request, RestoreReport& report, bool plan = false);

 private:
  RestoreFault Run(const RestoreRequest& request, RestoreReport& report, bool plan);
  RestoreFault Plan(const RestoreRequest& request, ImageInput& input, RestoreReport& report);
  bool Buffer();

  FileSystem& m_files;
  ImageBuffer m_buffer;
  bool m_haveBuffer = false;
  ByteProgress* m_progress = nullptr;
};
