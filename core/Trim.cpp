#include "core/Trim.h"

#include "core/ImageInput.h"
#include "core/KeptLength.h"
#include "core/SafeOutput.h"

namespace {

TrimFault FirstFault(TrimFault first, TrimFault second) { return first != TrimFault::None ? first : second; }

}  // namespace

TrimFault Trimmer::Trim(const TrimRequest& request, TrimReport& report, bool plan) {
  try {
    return Run(request, report, plan);
  } catch (...) {  // only a failed allocation can throw below
    return TrimFault::OutOfMemory;
  }
}

bool Trimmer::Buffer() {
  if (!m_haveBuffer) m_haveBuffer = m_buffer.Allocate(COPY_CHUNK);
  return m_haveBuffer;
}

TrimFault Trimmer::Run(const TrimRequest& request, TrimReport& report, bool plan) {
  report = TrimReport{};
  // One spelling is one file; a missing output is no file at all. Only two spellings
  // of existing files cost the system's word (two opens under Windows).
  const bool sameSpelling = request.input == request.output;
  const bool outputExists = sameSpelling || m_files.Exists(request.output);
  report.inPlace = sameSpelling || (outputExists && m_files.SameFile(request.input, request.output));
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
  if (fault == TrimFault::None && !unchanged && !report.inPlace && !request.replaceExisting && outputExists)
    fault = TrimFault::OutputExists;
  if (fault != TrimFault::None || plan || unchanged) return FirstFault(fault, input.Close());
  if (report.inPlace) {
    fault = input.Close();
    if (fault == TrimFault::None) fault = TrimInPlace(request, report.length, report.kept);
  } else {
    fault = TrimToNewFile(request, input, report.kept, outputExists, report.cloned);
  }
  report.written = fault == TrimFault::None;
  return fault;
}

// An existing output held open by another program is an open failure; a protected
// one is refused unless its attributes are to be cleared.
TrimFault Trimmer::CheckOutput(const TrimRequest& request, const std::string& path) {
  if (m_files.IsHeldOpen(path)) return TrimFault::OutputOpen;
  if (request.protectedOutput == ProtectedOutput::Refuse && m_files.IsProtected(path))
    return TrimFault::OutputProtected;
  return TrimFault::None;
}

TrimFault Trimmer::TrimInPlace(const TrimRequest& request, uint32_t length, uint32_t kept) {
  const std::string& path = request.input;
  TrimFault fault = CheckOutput(request, path);
  if (fault != TrimFault::None) return fault;
  SavedAttributes saved;
  if (request.protectedOutput == ProtectedOutput::Clear) m_files.ClearAttributes(path, saved);
  fault = CutInPlace(m_files, path, length, kept);
  if (fault != TrimFault::None) m_files.RestoreAttributes(path, saved);
  return fault;
}

// The kept bytes are streamed into the working file while the input stays open; the
// input is closed before the working file is moved over the output.
TrimFault Trimmer::TrimToNewFile(const TrimRequest& request, ImageInput& input, uint32_t kept, bool outputExists,
                                 bool& cloned) {
  TrimFault fault = outputExists ? CheckOutput(request, request.output) : TrimFault::None;
  SafeOutput output(m_files);
  if (fault == TrimFault::None) fault = output.Create(request.output);
  if (fault == TrimFault::None) fault = output.CopyFrom(input, kept, request.clone, m_buffer, COPY_CHUNK);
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
  cloned = fault == TrimFault::None && output.Cloned();
  return fault;
}
