#pragma once
// One trim of one image: its rule decides the kept length, then the safe output puts
// the kept bytes in place, over the input or into a new file. Every face (the
// dialog's batch, the command line) trims through this.
#include <cstdint>
#include <string>

#include "core/Cancel.h"
#include "core/FileApi.h"
#include "core/GbaScan.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageInput.h"
#include "core/ImageKind.h"
#include "core/OutputChecks.h"

struct TrimRequest {
  ImageKind kind = ImageKind::Nds;
  std::string input;
  std::string output;  // the new file; not used in place
  // Asked for by the user (the dialog's OverWrite, romtrim -i): the input itself is
  // cut. Otherwise an output that is the input, by its spelling or through a link, is
  // OutputIsInput and nothing is touched.
  bool inPlace = false;
  ProtectedOutput protectedOutput = ProtectedOutput::Refuse;
  bool replaceExisting = true;  // false: an existing output is OutputExists
  // DS: TailHoldsData when the bytes cut away are not all fill. Off only on the
  // user's explicit word: a tail that holds data is never cut by default.
  bool checkTail = true;
  bool writeWhenUnchanged = true;  // false: nothing is written for an image with nothing to cut
  // An existing output that already holds the kept bytes is left as it is (upToDate).
  bool keepSameOutput = false;
  // How a new file may share the input's blocks.
  CloneMode clone = CloneMode::Auto;
  // Once set, the trim stops between blocks: Cancelled, nothing made or cut.
  const CancelFlag* cancel = nullptr;
};

struct TrimReport {
  uint32_t length = 0;    // the input's length
  uint32_t kept = 0;      // what the rule keeps (also on TailHoldsData)
  bool inPlace = false;   // the input itself was (or would be) cut
  bool written = false;   // the output was written or cut
  bool upToDate = false;  // the existing output held the kept bytes already
  bool cloned = false;    // a new file written shares the input's blocks
  // Written, but the folder could not be flushed after the move (FOLDER_NOT_FLUSHED_NOTE),
  // for the system's reason.
  bool folderNotFlushed = false;
  std::string folderReason;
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
  // The bytes each trim reads and copies are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }

  // Trims, or with plan, makes every check the trim makes before it writes and works
  // out the report, touching no file: a plan differs from the trim only by writing
  // nothing. Nothing escapes as an exception. A fault carries the system's reason.
  Fault Trim(const TrimRequest& request, TrimReport& report, bool plan = false);
  // The rule and the tail check alone: what a trim of the input would keep, whatever
  // its output.
  Fault Measure(const TrimRequest& request, TrimReport& report);

 private:
  enum class Stage : uint8_t { Measure, Plan, Write };
  Fault Guarded(const TrimRequest& request, TrimReport& report, Stage stage);
  Fault Run(const TrimRequest& request, TrimReport& report, Stage stage);
  bool Buffer();

  FileSystem& m_files;
  ImageBuffer m_buffer;
  bool m_haveBuffer = false;
  ByteProgress* m_progress = nullptr;
};
