#include "core/Trim.h"

#include "core/image/GbaScan.h"
#include "core/image/HeadInfo.h"
#include "core/image/HeaderFacts.h"
#include "core/image/ImageInput.h"
#include "core/image/KeptLength.h"
#include "core/image/NoThrow.h"
#include "core/image/TailCheck.h"
#include "core/output/OutputChecks.h"
#include "core/output/OutputProcedure.h"
#include "core/output/SafeOutput.h"
#include "core/trim/TrimOrder.h"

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
    // A tail the user let go is cut whatever it holds now.
    TailCheck tail(m_request.kind, m_request.checkTail && !m_request.cutData, false);
    uint32_t kept = 0;
    Fault measured = FindKeptLength(file, m_request.kind, m_buffer, kept);
    if (measured.Failed()) return measured;
    if (kept != m_kept) return ImageFault::Changed;
    if (tail.Wanted(kept, m_length)) measured = ReadTail(file, kept, m_length, m_buffer, Trimmer::COPY_CHUNK, tail);
    if (measured.Failed()) return measured;
    return tail.Verdict().Failed() ? Fault(ImageFault::Changed) : Fault();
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

Fault Trimmer::Trim(const TrimRequest& request, TrimReport& report, std::unique_ptr<PendingOutput>& pending) {
  pending.reset();
  const Fault fault = Guarded(request, report, Stage::Write, &pending);
  if (fault.Failed()) pending.reset();
  return fault;
}

Fault Trimmer::Measure(const TrimRequest& request, TrimReport& report) {
  return Guarded(request, report, Stage::Measure);
}

Fault Trimmer::Guarded(const TrimRequest& request, TrimReport& report, Stage stage,
                       std::unique_ptr<PendingOutput>* pending) {
  return NoThrow([&] { return Run(request, report, stage, pending); });
}

Fault Trimmer::Keep(ImageInput& input, const TrimRequest& request, TrimReport& report) {
  report.length = input.Length();
  if (!m_buffer.Reserve(COPY_CHUNK)) return ImageFault::OutOfMemory;
  TailCheck tail(request.kind, request.checkTail, request.cutData);
  Fault fault = FindKeptLength(input, request.kind, m_buffer, report.kept);
  if (!fault.Failed() && tail.Wanted(report.kept, report.length))
    fault = ReadTail(input, report.kept, report.length, m_buffer, COPY_CHUNK, tail);
  if (fault.Failed()) return fault;
  report.dataCut = tail.DataCut(report.kept, report.length);
  return tail.Verdict();
}

Fault Trimmer::Put(ImageInput& input, const TrimRequest& request, TrimReport& report, Fault fault, bool plan,
                   bool outputAbsent, std::unique_ptr<PendingOutput>* pending) {
  bool write = false;
  fault = TrimOrder(request, Fault(), fault, report, write);
  if (fault.Failed() || !write) return FirstFault(fault, input.Close());
  KeptBytes content(input, m_buffer, request, report.length, report.kept);
  return PutOutput(m_files, request, input, content, plan, report, outputAbsent, pending);
}

// A file that nothing stands in the way of is measured and cut on one read-write open:
// its tail is read once, and what is cut is what was measured. Anything in the way (a
// protection, another program's handle, a refused open) is left to the measure on a
// read-only open and the checks after it, which tell it only where there is a cut to
// make; measured is false then and nothing was read.
Fault Trimmer::CutOnOneOpen(const TrimRequest& request, TrimReport& report, bool& measured) {
  measured = false;
  SystemError error;
  // Where a granted read-write open proves that no other program holds the file, that
  // open is the ask: one open and one close fewer per cut.
  if (!m_files.WriteOpenRefusedWhileHeld() && m_files.IsHeldOpen(request.input, error) != Answer::No)
    return ImageFault::None;
  // A protection is refused, or cleared only for a cut that is sure to come, by the checks after.
  if (m_files.IsProtected(request.input, error) != Answer::No) return ImageFault::None;
  ImageInput file;
  file.StopWhen(request.cancel);
  file.ReportTo(m_progress);
  if (file.Open(m_files, request.input, OpenMode::ReadWrite).Failed()) {
    file.Close();
    return ImageFault::None;
  }
  measured = true;
  bool write = false;
  Fault fault = TrimOrder(request, Fault(), Keep(file, request, report), report, write);
  if (fault.Failed() || !write) return FirstFault(fault, file.Close());
  if (Cancelled(request.cancel)) return FirstFault(ImageFault::Cancelled, file.Close());
  fault = CutInPlace(*file.Opened(), report.kept);
  report.written = !fault.Failed();
  return fault;
}

Fault Trimmer::Run(const TrimRequest& request, TrimReport& report, Stage stage,
                   std::unique_ptr<PendingOutput>* pending) {
  report = TrimReport{};
  report.inPlace = request.inPlace;
  // A request to write over the input that did not ask for it is refused before the
  // input is even read.
  bool outputAbsent = false;
  if (stage != Stage::Measure) {
    const Fault same = CheckOutputTarget(m_files, request, &outputAbsent);
    if (same.Failed()) return same;
  }
  if (stage == Stage::Write && request.inPlace) {
    bool measured = false;
    const Fault cut = CutOnOneOpen(request, report, measured);
    if (measured) return cut;
  }
  ImageInput input;
  input.StopWhen(request.cancel);
  input.ReportTo(m_progress);
  Fault fault = input.Open(m_files, request.input);
  report.length = input.Length();
  if (!fault.Failed()) fault = Keep(input, request, report);
  if (stage == Stage::Measure) return FirstFault(fault, input.Close());
  return Put(input, request, report, fault, stage == Stage::Plan, outputAbsent, pending);
}

void Trimmer::Check(const TrimRequest& measure, const TrimRequest* plan, CheckReport& report) {
  const Fault fault = NoThrow([&] { return RunCheck(measure, plan, report); });
  // What threw is told by the part that was being made.
  if (fault.Failed() && !report.infoFault.Failed() && !report.measureFault.Failed() && !report.planFault.Failed())
    (plan ? report.planFault : report.infoFault) = fault;
}

Fault Trimmer::RunCheck(const TrimRequest& measure, const TrimRequest* plan, CheckReport& report) {
  report = CheckReport{};
  report.measured.inPlace = measure.inPlace;
  ImageInput input;
  input.StopWhen(measure.cancel);
  input.ReportTo(m_progress);
  report.infoFault = input.Open(m_files, measure.input);
  // The header's facts read the head; the rules read much of it again (a small image's
  // all of it), from memory then. A head that cannot be had is read again instead.
  if (m_head.Reserve(IMAGE_HEAD_BYTES)) input.HoldHead(m_head.data(), IMAGE_HEAD_BYTES);
  report.info.kind = measure.kind;
  report.info.length = input.Length();
  if (!report.infoFault.Failed()) report.infoFault = ReadHeaderFacts(input, measure.kind, report.info);
  if (report.infoFault.Failed()) return FirstFault(report.infoFault, input.Close());
  report.measureFault = Keep(input, measure, report.measured);
  if (!plan) {
    report.measureFault = FirstFault(report.measureFault, input.Close());
    return ImageFault::None;
  }
  TrimReport& planned = report.planned;
  planned.inPlace = plan->inPlace;
  bool outputAbsent = false;
  report.planFault = CheckOutputTarget(m_files, *plan, &outputAbsent);
  if (report.planFault.Failed()) {
    input.Close();  // a read-only close: its fault would tell nothing the plan's does not
    return ImageFault::None;
  }
  // The plan's rule reads what the measure read: its kept length and tail are the
  // measure's, but for a tail check only one of them asks for.
  planned.length = report.measured.length;
  planned.kept = report.measured.kept;
  Fault kept = report.measureFault;
  if (kept == ImageFault::TailHoldsData && (!plan->checkTail || plan->cutData)) {
    kept = ImageFault::None;
    if (plan->cutData) planned.dataCut = planned.length - planned.kept;
  }
  if (!kept.Failed() && plan->checkTail && !measure.checkTail) kept = Keep(input, *plan, planned);
  report.planFault = Put(input, *plan, planned, kept, true, outputAbsent);
  return ImageFault::None;
}

}  // namespace romtrim
