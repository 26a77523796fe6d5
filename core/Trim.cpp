#include "core/Trim.h"

#include "core/ImageInput.h"
#include "core/KeptLength.h"
#include "core/OutputProcedure.h"
#include "core/SafeOutput.h"

namespace {

// A trim's bytes: the kept prefix of the input, copied into a new file or cut to
// where it stands.
class KeptBytes : public OutputContent {
 public:
  KeptBytes(ImageInput& input, ImageBuffer& buffer, uint32_t length, uint32_t kept, CloneMode clone)
      : m_input(input), m_buffer(buffer), m_length(length), m_kept(kept), m_clone(clone) {}
  Fault WriteNew(SafeOutput& output) override {
    return output.CopyFrom(m_input, m_kept, m_clone, m_buffer, Trimmer::COPY_CHUNK);
  }
  Fault ChangeInPlace(FileSystem& files, const std::string& path) override {
    return CutInPlace(files, path, m_length, m_kept);
  }

 private:
  ImageInput& m_input;
  ImageBuffer& m_buffer;
  uint32_t m_length;
  uint32_t m_kept;
  CloneMode m_clone;
};

}  // namespace

Fault Trimmer::Trim(const TrimRequest& request, TrimReport& report, bool plan) {
  return Guarded(request, report, plan ? Stage::Plan : Stage::Write);
}

Fault Trimmer::Measure(const TrimRequest& request, TrimReport& report) {
  return Guarded(request, report, Stage::Measure);
}

Fault Trimmer::Guarded(const TrimRequest& request, TrimReport& report, Stage stage) {
  try {
    return Run(request, report, stage);
  } catch (...) {  // only a failed allocation can throw below
    return ImageFault::OutOfMemory;
  }
}

bool Trimmer::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(COPY_CHUNK);
  return m_haveBuffer;
}

Fault Trimmer::Run(const TrimRequest& request, TrimReport& report, Stage stage) {
  report = TrimReport{};
  report.inPlace = request.inPlace;
  const OutputTarget target{request.input, request.output, request.inPlace, request.protectedOutput,
                            request.replaceExisting};
  // A request to write over the input that did not ask for it is refused before the
  // input is even read.
  if (stage != Stage::Measure) {
    const Fault same = CheckOutputTarget(m_files, target);
    if (same.Failed()) return same;
  }
  ImageInput input;
  input.ReportTo(m_progress);
  ImageFault measured = input.Open(m_files, request.input);
  report.length = input.Length();
  if (measured == ImageFault::None && !Buffer()) measured = ImageFault::OutOfMemory;
  if (measured == ImageFault::None) measured = FindKeptLength(input, request.kind, m_buffer, report.kept);
  if (measured == ImageFault::None && request.checkTail && request.kind == ImageKind::Nds &&
      report.kept < report.length) {
    bool fill = true;
    measured = TailIsFill(input, report.kept, report.length, m_buffer, COPY_CHUNK, fill);
    if (measured == ImageFault::None && !fill) measured = ImageFault::TailHoldsData;
  }
  const Fault fault = input.WithItsReason(measured);
  // Nothing to write is no reason to refuse: an existing output is only in the way of a write.
  const bool unchanged = report.kept == report.length && !request.writeWhenUnchanged;
  if (fault.Failed() || stage == Stage::Measure || unchanged)
    return FirstFault(fault, input.WithItsReason(input.Close()));
  KeptBytes content(input, m_buffer, report.length, report.kept, request.clone);
  OutputDone done;
  const Fault put = PutOutput(m_files, target, input, content, stage == Stage::Plan, done);
  report.written = done.written;
  report.folderNotFlushed = done.folderNotFlushed;
  report.folderReason = done.folderReason;
  report.cloned = done.cloned;
  return put;
}
