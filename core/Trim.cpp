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
  KeptBytes(ImageInput& input, ImageBuffer& buffer, const TrimRequest& request, uint32_t length, uint32_t kept)
      : m_input(input), m_buffer(buffer), m_request(request), m_length(length), m_kept(kept) {}
  Fault WriteNew(SafeOutput& output) override {
    return output.CopyFrom(m_input, m_kept, m_request.clone, m_buffer, Trimmer::COPY_CHUNK, m_request.cancel);
  }
  uint64_t NewLength() override { return m_kept; }
  ImageFault ReadNew(uint64_t offset, void* out, uint32_t count) override {
    return m_input.ReadAt(static_cast<uint32_t>(offset), out, count);
  }
  // Checked and cut on one open file: what is cut is what was checked, however the
  // file was changed since it was measured.
  Fault ChangeInPlace(FileSystem& files, const std::string& path) override {
    ImageInput file;
    file.StopWhen(m_request.cancel);
    const ImageFault opened = file.Open(files, path, OpenMode::ReadWrite);
    if (opened != ImageFault::None)
      return file.WithItsReason(opened == ImageFault::InputOpen ? ImageFault::OutputOpen : opened);
    const Fault same = file.WithItsReason(StillAsMeasured(file));
    if (same.Failed()) return same;
    return CutInPlace(*file.Opened(), m_kept);
  }

 private:
  // The file's length, its rule's kept length and, where asked, its tail are what
  // the measure found.
  ImageFault StillAsMeasured(ImageInput& file) {
    if (file.Length() != m_length) return ImageFault::Changed;
    uint32_t kept = 0;
    const ImageFault measured = FindKeptLength(file, m_request.kind, m_buffer, kept);
    if (measured != ImageFault::None) return measured;
    if (kept != m_kept) return ImageFault::Changed;
    if (!m_request.checkTail || m_request.kind != ImageKind::Nds || kept == m_length) return ImageFault::None;
    bool fill = true;
    const ImageFault read = TailIsFill(file, kept, m_length, m_buffer, Trimmer::COPY_CHUNK, fill);
    return read != ImageFault::None ? read : fill ? ImageFault::None : ImageFault::Changed;
  }

  ImageInput& m_input;
  ImageBuffer& m_buffer;
  const TrimRequest& m_request;
  uint32_t m_length;
  uint32_t m_kept;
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
  const OutputTarget target{request.input,           request.output, request.inPlace, request.protectedOutput,
                            request.replaceExisting, request.clone,  request.cancel,  request.keepSameOutput};
  // A request to write over the input that did not ask for it is refused before the
  // input is even read.
  if (stage != Stage::Measure) {
    const Fault same = CheckOutputTarget(m_files, target);
    if (same.Failed()) return same;
  }
  ImageInput input;
  input.StopWhen(request.cancel);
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
  KeptBytes content(input, m_buffer, request, report.length, report.kept);
  OutputDone done;
  const Fault put = PutOutput(m_files, target, input, content, stage == Stage::Plan, done);
  report.written = done.written;
  report.upToDate = done.upToDate;
  report.folderNotFlushed = done.folderNotFlushed;
  report.folderReason = done.folderReason;
  report.cloned = done.cloned;
  return put;
}
