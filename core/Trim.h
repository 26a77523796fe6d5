#pragma once
// One trim of one image: its rule decides the kept length, then the safe output puts
// the kept bytes in place, over the input or into a new file. Every face (the
// dialog's batch, the command line) trims through this.
#include <cstdint>
#include <string>

#include "core/FileApi.h"
#include "core/ImageBuffer.h"
#include "core/ImageFault.h"
#include "core/ImageInfo.h"
#include "core/ImageKind.h"
#include "core/OutputTarget.h"
#include "core/PendingOutput.h"

namespace romtrim {

class ImageInput;

// A trim's request is its target (in place: the input itself is cut) and its rule.
struct TrimRequest : OutputTarget {
  ImageKind kind = ImageKind::Nds;
  // DS: TailHoldsData when the bytes cut away are not all fill. Off only on the
  // user's explicit word: a tail that holds data is never cut by default.
  bool checkTail = true;
  // With checkTail, on the user's word: a tail that holds data is cut all the same, and
  // how much is told in the report's dataCut.
  bool cutData = false;
  bool writeWhenUnchanged = true;  // false: nothing is written for an image with nothing to cut
  // Into a new file: an image the rule may not cut (MayCopyWhole) is copied whole
  // instead of refused, and the report tells why (copiedWhole).
  bool copyWhole = false;
};

// The faults of an image that is whole and sound but may not be cut: its tail holds
// data, or its used size lies past its end. With copyWhole it is copied as it is.
inline bool MayCopyWhole(ImageFault fault) {
  return fault == ImageFault::TailHoldsData || fault == ImageFault::UsedSizePastEnd;
}

// What was done at the target (written: the output was written or cut), and what the
// rule found.
struct TrimReport : OutputDone {
  uint32_t length = 0;   // the input's length
  uint32_t kept = 0;     // what the rule keeps (also on TailHoldsData)
  bool inPlace = false;  // the input itself was (or would be) cut
  uint32_t dataCut = 0;  // cutData: the bytes cut from a tail that held data
  // copyWhole: why the image was (or would be) copied whole instead of cut (None: it was not).
  ImageFault copiedWhole = ImageFault::None;
};

// What check finds of one image (Trimmer::Check). A part after a failed part is not made.
struct CheckReport {
  ImageInfo info;  // the header's facts, as ReadImageInfo reads them
  Fault infoFault;
  TrimReport measured;  // as Measure reports
  Fault measureFault;
  TrimReport planned;  // as Trim with plan reports
  Fault planFault;
};

class Trimmer {
 public:
  // The size of every read and write of a copy (and the GBA scan's window); the
  // buffer is allocated once, at the first trim.
  static constexpr uint32_t COPY_CHUNK = 1u << 20;

  explicit Trimmer(FileSystem& files) : m_files(files) {}
  Trimmer(const Trimmer&) = delete;
  Trimmer& operator=(const Trimmer&) = delete;
  // The bytes each trim reads and copies are told to progress (nullptr: to none).
  void ReportTo(ByteProgress* progress) { m_progress = progress; }

  // Trims, or with plan, makes every check the trim makes before it writes and works
  // out the report, touching no file: a plan differs from the trim only by writing
  // nothing. Nothing escapes as an exception. A fault carries the system's reason.
  Fault Trim(const TrimRequest& request, TrimReport& report, bool plan = false);
  // Trims, but a new output written whole is left in pending, its flush and move still
  // to come (PendingOutput::Finish): None then, and report.written false until the
  // finish. An in-place trim, one that writes nothing and a failure end here, pending
  // empty.
  Fault Trim(const TrimRequest& request, TrimReport& report, std::unique_ptr<PendingOutput>& pending);
  // The rule and the tail check alone: what a trim of the input would keep, whatever
  // its output.
  Fault Measure(const TrimRequest& request, TrimReport& report);
  // ReadImageInfo, Measure with measure and, where plan is given, Trim with plan of
  // one image, from one open of its input (measure's): each part as if made alone,
  // its own fault in report. plan names the same input and kind. Nothing escapes as
  // an exception.
  void Check(const TrimRequest& measure, const TrimRequest* plan, CheckReport& report);

 private:
  enum class Stage : uint8_t { Measure, Plan, Write };
  Fault Guarded(const TrimRequest& request, TrimReport& report, Stage stage,
                std::unique_ptr<PendingOutput>* pending = nullptr);
  Fault Run(const TrimRequest& request, TrimReport& report, Stage stage, std::unique_ptr<PendingOutput>* pending);
  Fault RunCheck(const TrimRequest& measure, const TrimRequest* plan, CheckReport& report);
  // The rule and, where the request asks, the tail check, on the open input.
  Fault Keep(ImageInput& input, const TrimRequest& request, TrimReport& report);
  // With the input measured (fault: what the measure found), the write or its plan;
  // the input is closed after.
  // outputAbsent: the trim's first check found nothing at the output's name.
  Fault Put(ImageInput& input, const TrimRequest& request, TrimReport& report, Fault fault, bool plan,
            bool outputAbsent, std::unique_ptr<PendingOutput>* pending = nullptr);
  // An in-place trim measured and cut on one read-write open, where nothing stands in
  // its way; measured false when it was not (nothing was read then).
  Fault CutOnOneOpen(const TrimRequest& request, TrimReport& report, bool& measured);
  FileSystem& m_files;
  ImageBuffer m_buffer;  // reserved at the first trim
  ImageBuffer m_head;    // check's reads of an image's head, held for its rules' reads after
  ByteProgress* m_progress = nullptr;
};

}  // namespace romtrim
