// The worker's archives: one reading of an archive, its entries in order, each read
// once by the core's streamed rules (core/ImageStream.h) into a plain image's output.
#include "archive/ArchiveReader.h"
#include "archive/EntryName.h"
#include "cli/run/CheckWarnings.h"
#include "cli/run/CommandResult.h"
#include "cli/run/DatResult.h"
#include "cli/run/FaultText.h"
#include "cli/run/Worker.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

namespace {

const char* const kChanged = "the archive changed since its entries were listed";

// No image is 4 GiB or more: an entry that declares so is refused unread.
bool TooLarge(const InputEntry& entry) { return entry.entrySize > UINT32_MAX; }

bool IsReadFault(const Fault& fault) {
  return fault == ImageFault::ReadError || fault == ImageFault::Changed || fault == ImageFault::Cancelled ||
         fault == ImageFault::OutOfMemory || fault == ImageFault::TooLarge;
}

}  // namespace

StreamedImages& Worker::Streamed() {
  if (!m_streamed) {
    m_streamed = std::make_unique<StreamedImages>(m_files, SystemHashes(), m_options.dat);
    m_streamed->ReportTo(m_progress);
    m_streamed->StopWhen(m_options.cancel);
  }
  return *m_streamed;
}

void Worker::RunArchive(const std::vector<InputEntry>& entries, size_t first, size_t last,
                        const std::function<bool(size_t)>& start,
                        const std::function<void(size_t, ImageResult)>& done) {
  ArchiveReader reader;
  // Once set, the archive cannot be read on: every later entry fails so.
  const Fault opened = reader.Open(m_files, entries[first].archive);
  std::string broken = opened.Failed() ? DescribeFault(opened) : "";
  uint64_t met = 0;  // the entries of the archive met so far
  ArchiveEntryHeader header;
  for (size_t k = first; k < last; ++k) {
    if (!start(k)) return;
    const InputEntry& entry = entries[k];
    ImageResult result = ResultFor(entry);
    if (entry.type != InputEntry::Type::Image) {
      done(k, Run(entry));
      continue;
    }
    while (broken.empty() && met <= entry.ordinal) {
      const EntryStep step = reader.Next(header);
      if (step.fault.Failed()) broken = DescribeFault(step.fault);
      if (step.atEnd) broken = kChanged;
      ++met;
    }
    if (!broken.empty()) {
      done(k, Fail(result, broken));
      continue;
    }
    if (header.name != entry.entryName || header.size != entry.entrySize) {
      done(k, Fail(result, kChanged));
      continue;
    }
    done(k, Guarded(entry, [&] { return EntryWork(entry, reader.Entry()); }));
  }
}

ImageResult Worker::EntryWork(const InputEntry& entry, ByteSource& source) {
  if (TooLarge(entry)) {
    ImageResult result = ResultFor(entry);
    result.size = entry.entrySize;
    return Fail(result, DescribeImageFault(ImageFault::TooLarge));
  }
  switch (m_options.command) {
    case Command::Trim:
      return Noted(EntryTrim(entry, source), entry);
    case Command::Check:
      return Noted(EntryCheck(entry, source), entry);
    case Command::Restore:
      return Noted(EntryRestore(entry, source), entry);
    case Command::Verify:
      return Noted(EntryVerify(entry, source), entry);
  }
  return Unexpected(entry);
}

ImageResult Worker::EntryTrim(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  TrimRequest request;
  if (!TrimRequestFor(entry, request, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  TrimReport report;
  DatTrimPlan plan;
  const Fault fault =
      Streamed().Trim(source, request, report, m_options.dryRun, nullptr, m_options.dat ? &plan : nullptr);
  if (fault != ImageFault::None) return FailWrite(m_files, m_options, result, fault, request.output, false);
  if (m_options.dat && !TrimAllowedByDat(plan, result)) return result;
  return TrimResult(result, m_options, request, report);
}

// One pass: the header's facts, the rule's measure and trim's own plan together.
ImageResult Worker::EntryCheck(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.checked = true;
  result.size = entry.entrySize;
  ImageResult planned = ResultFor(entry);
  TrimRequest request;
  if (!TrimRequestFor(entry, request, planned)) return Fail(result, planned.reason);
  request.checkTail = !m_options.noVerify;
  TrimReport report;
  StreamFound found;
  const Fault fault = Streamed().Trim(source, request, report, true, &found);
  result.check.info = found.info;
  const Fault& measured = found.measured;
  if (!CheckMeasured(entry, request.checkTail, measured, report, result)) return Fail(result, measured);
  // The stream itself failed (a damaged entry): the entry failed, whatever its head said.
  if (IsReadFault(fault)) return Fail(result, fault);
  CheckPlanned(m_files, m_options, entry, &request, fault, report, "", result);
  // The name trim would give it, as for a file: also where trim would fail.
  if (m_options.datNames) result.output = request.output;
  AddCheckWarnings(result);
  return result;
}

ImageResult Worker::EntryRestore(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  RestoreRequest request;
  if (!RestoreRequestFor(entry, request, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  RestoreReport report;
  DatMatch target;
  const Fault fault = Streamed().Restore(source, request, report, m_options.dryRun, m_options.dat ? &target : nullptr);
  if (fault.Failed()) return FailWrite(m_files, m_options, result, fault, request.output, false);
  if (m_options.dat && !RestoreAllowedByDat(target, result)) return result;
  return RestoreResult(result, m_options, request, report);
}

ImageResult Worker::EntryVerify(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  std::string file;
  EntryFileName(entry.entryName, file);  // listed only when it has one
  DatMatch match;
  uint32_t length = 0;
  const Fault fault = Streamed().Verify(source, file, match, length);
  if (fault.Failed()) return Fail(result, fault);
  return VerifyResult(result, *m_options.dat, match);
}
