#include "core/Trim.h"

#include "core/internal/GbaScan.h"
#include "core/internal/ImageInput.h"
#include "core/internal/KeptLength.h"
#include "core/internal/NoThrow.h"
#include "core/internal/OutputProcedure.h"
#include "core/internal/SafeOutput.h"

namespace romtrim {

static_assert(Trimmer::COPY_CHUNK >= GBA_SCAN_WINDOW, "the copy buffer is the scan's window too");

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
  Fault ReadNew(uint64_t offset, void* out, uint32_t count) override {
    return m_input.ReadAt(static_cast<uint32_t>(offset), out, count);
  }
  // Checked and cut on one open file: what is cut is what was checked, however the
  // file was changed since it was measured.
  Fault ChangeInPlace(FileSystem& files, const std::string& path) override {
    ImageInput file;
    file.StopWhen(m_request.cancel);
    const Fault opened = file.Open(files, path, OpenMode::ReadWrite);
    if (opened == ImageFault::InputOpen) return Fault(ImageFault::OutputOpen, opened.reason);
    if (opened.Failed()) return opened;
    const Fault same = StillAsMeasured(file);
    if (same.Failed()) return same;
    return CutInPlace(*file.Opened(), m_kept);
  }

 private:
  // The file's length, its rule's kept length and, where asked, its tail are what
  // the measure found.
  Fault StillAsMeasured(ImageInput& file) {
    if (file.Length() != m_length) return ImageFault::Changed;
    uint32_t kept = 0;
    const Fault measured = FindKeptLength(file, m_request.kind, m_buffer, kept);
    if (measured.Failed()) return measured;
    if (kept != m_kept) return ImageFault::Changed;
    if (!m_request.checkTail || m_request.kind != ImageKind::Nds || kept == m_length) return ImageFault::None;
    bool fill = true;
    const Fault read = TailIsFill(file, kept, m_length, m_buffer, Trimmer::COPY_CHUNK, fill);
    return read.Failed() ? read : fill ? Fault() : Fault(ImageFault::Changed);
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
  return NoThrow([&] { return Run(request, report, stage); });
}

bool Trimmer::AllocateBuffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(COPY_CHUNK);
  return m_haveBuffer;
}

Fault Trimmer::Run(const TrimRequest& request, TrimReport& report, Stage stage) {
  report = TrimReport{};
  report.inPlace = request.inPlace;
  // A request to write over the input that did not ask for it is refused before the
  // input is even read.
  if (stage != Stage::Measure) {
    const Fault same = CheckOutputTarget(m_files, request);
    if (same.Failed()) return same;
  }
  ImageInput input;
  input.StopWhen(request.cancel);
  input.ReportTo(m_progress);
  Fault fault = input.Open(m_files, request.input);
  report.length = input.Length();
  if (!fault.Failed() && !AllocateBuffer()) fault = ImageFault::OutOfMemory;
  if (!fault.Failed()) fault = FindKeptLength(input, request.kind, m_buffer, report.kept);
  if (!fault.Failed() && request.checkTail && request.kind == ImageKind::Nds && report.kept < report.length) {
    bool fill = true;
    fault = TailIsFill(input, report.kept, report.length, m_buffer, COPY_CHUNK, fill);
    if (!fault.Failed() && !fill) fault = ImageFault::TailHoldsData;
  }
  // Nothing to write is no reason to refuse: an existing output is only in the way of a write.
  const bool unchanged = report.kept == report.length && !request.writeWhenUnchanged;
  if (fault.Failed() || stage == Stage::Measure || unchanged) return FirstFault(fault, input.Close());
  KeptBytes content(input, m_buffer, request, report.length, report.kept);
  return PutOutput(m_files, request, input, content, stage == Stage::Plan, report);
}

}  // namespace romtrim
