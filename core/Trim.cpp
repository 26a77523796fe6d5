#include "core/Trim.h"

#include "core/ImageInput.h"
#include "core/KeptLength.h"
#include "core/SafeOutput.h"

namespace {

TrimFault FirstFault(TrimFault first, TrimFault second) { return first != TrimFault::None ? first : second; }

}  // namespace

TrimFault Trimmer::Trim(const TrimRequest& request, TrimReport& report, bool plan) {
  return Guarded(request, report, plan ? Stage::Plan : Stage::Write);
}

TrimFault Trimmer::Measure(const TrimRequest& request, TrimReport& report) {
  return Guarded(request, report, Stage::Measure);
}

TrimFault Trimmer::Guarded(const TrimRequest& request, TrimReport& report, Stage stage) {
  try {
    return Run(request, report, stage);
  } catch (...) {  // only a failed allocation can throw below
    return TrimFault::OutOfMemory;
  }
}

bool Trimmer::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(COPY_CHUNK);
  return m_haveBuffer;
}

TrimFault Trimmer::Run(const TrimRequest& request, TrimReport& report, Stage stage) {
  report = TrimReport{};
  report.inPlace = request.inPlace;
  // A request to write over the input that did not ask for it is refused before the
  // input is even read.
  if (stage != Stage::Measure && !request.inPlace) {
    const TrimFault same = CheckOutputIsNotInput(m_files, request.input, request.output);
    if (same != TrimFault::None) return same;
  }
  ImageInput input;
  TrimFault fault = input.Open(m_files, request.input);
  report.length = input.Length();
  if (fault == TrimFault::None && !Buffer()) fault = TrimFault::OutOfMemory;
  if (fault == TrimFault::None) fault = FindKeptLength(input, request.kind, m_buffer, report.kept);
  if (fault == TrimFault::None && request.checkTail && request.kind == ImageKind::Nds && report.kept < report.length) {
    bool fill = true;
    fault = TailIsFill(input, report.kept, report.length, m_buffer, COPY_CHUNK, fill);
    if (fault == TrimFault::None && !fill) fault = TrimFault::TailHoldsData;
  }
  // Nothing to write is no reason to refuse: an existing output is only in the way of a write.
  const bool unchanged = report.kept == report.length && !request.writeWhenUnchanged;
  if (fault != TrimFault::None || stage == Stage::Measure || unchanged) return FirstFault(fault, input.Close());
  if (request.inPlace) {
    // Closed before the check: our own handle would count as another program's.
    fault = input.Close();
    if (fault == TrimFault::None) fault = CheckInPlace(m_files, request.input, request.protectedOutput);
    if (fault != TrimFault::None || stage == Stage::Plan) return fault;
    fault = TrimInPlace(request, report.length, report.kept);
  } else {
    bool exists = false;
    fault = CheckNewOutput(m_files, request.output, request.replaceExisting, request.protectedOutput, exists);
    if (fault != TrimFault::None || stage == Stage::Plan) return FirstFault(fault, input.Close());
    fault = TrimToNewFile(request, input, report, exists);
  }
  report.written = fault == TrimFault::None;
  return fault;
}

TrimFault Trimmer::TrimInPlace(const TrimRequest& request, uint32_t length, uint32_t kept) {
  const std::string& path = request.input;
  SavedAttributes saved;
  if (request.protectedOutput == ProtectedOutput::Clear) m_files.ClearAttributes(path, saved);
  const TrimFault fault = CutInPlace(m_files, path, length, kept);
  if (fault != TrimFault::None) m_files.RestoreAttributes(path, saved);
  return fault;
}

// The kept bytes are streamed into the working file while the input stays open; the
// input is closed before the working file is moved over the output. The output takes
// the input's permission bits, as an output of gzip does.
TrimFault Trimmer::TrimToNewFile(const TrimRequest& request, ImageInput& input, TrimReport& report,
                                 bool outputExists) {
  SafeOutput output(m_files);
  TrimFault fault = output.Create(request.output, input.Permissions());
  if (fault == TrimFault::None) fault = output.CopyFrom(input, report.kept, m_buffer, COPY_CHUNK);
  if (fault == TrimFault::None) fault = output.SetPermissions(input.Permissions());
  if (fault == TrimFault::None) fault = output.Finish();
  fault = FirstFault(fault, input.Close());
  if (fault != TrimFault::None) return fault;
  SavedAttributes saved;
  if (outputExists && request.protectedOutput == ProtectedOutput::Clear) {
    if (m_files.IsHeldOpen(request.output)) return TrimFault::OutputOpen;
    m_files.ClearAttributes(request.output, saved);
  }
  fault = output.MoveIntoPlace();
  if (fault != TrimFault::None) m_files.RestoreAttributes(request.output, saved);
  report.folderNotFlushed = fault == TrimFault::None && !output.FolderFlushed();
  return fault;
}
