// The worker's archives: one reading of an archive, its entries in order, each read
// once by the core's streamed rules (core/ImageStream.h) into a plain image's output.
#include "cli/ArchiveReader.h"
#include "cli/CheckWarnings.h"
#include "cli/DatResult.h"
#include "cli/EntryName.h"
#include "cli/FaultText.h"
#include "cli/Worker.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

namespace {

const char* const kChanged = "the archive changed since its entries were listed";

ImageResult& FailBy(ImageResult& result, const Fault& fault) { return Fail(result, fault); }

// No image is 4 GiB or more: an entry that declares so is refused unread.
bool TooLarge(const InputEntry& entry) { return entry.entrySize > UINT32_MAX; }

// Faults of reading the entry, as opposed to a refusal by trim's rules or its output. EntryCheck
// uses this to tell a Failed entry from one that only WouldFail.
bool IsReadFault(const Fault& fault) {
  return fault == ImageFault::ReadError || fault == ImageFault::Changed || fault == ImageFault::Cancelled ||
         fault == ImageFault::OutOfMemory || fault == ImageFault::TooLarge;
}

}  // namespace

// Built on first use and kept for the worker's later archives. Its callers run inside RunArchive's
// try block, so an allocation that fails here fails one entry and not the run.
StreamedImages& Worker::Streamed() {
  if (!m_streamed) {
    m_streamed = std::make_unique<StreamedImages>(m_files, SystemHashes(), m_options.dat);
    m_streamed->ReportTo(m_progress);
    m_streamed->StopWhen(m_options.cancel);
  }
  return *m_streamed;
}

// The reader only moves forward, so the entries from first up to but not including last must
// belong to one archive and stand in ascending ordinal order. Each entry that is started gets a
// result, even when the archive cannot be opened.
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
    // Handled before the reader is moved, so a skipped entry keeps its own reason even in a broken
    // archive.
    if (entry.type != InputEntry::Type::Image) {
      done(k, Run(entry));
      continue;
    }
    // Steps until header is that of the wanted entry, passing over those not asked for. For
    // ordinals 1 and 3, the first round reads headers 0 and 1 and leaves met at 2; the second
    // reads 2 and 3 and leaves it at 4.
    while (broken.empty() && met <= entry.ordinal) {
      const EntryStep step = reader.Next(header);
      if (step.fault.Failed()) broken = DescribeFault(step.fault);
      // The archive ended before an ordinal that the listing had seen, so it holds fewer entries
      // than it did then.
      if (step.atEnd) broken = kChanged;
      ++met;
    }
    if (!broken.empty()) {
      done(k, Fail(result, broken));
      continue;
    }
    // The position alone proves nothing, so name and size must match the listing too. A mismatch
    // fails this entry only: broken stays empty and the next one is still tried.
    if (header.name != entry.entryName || header.size != entry.entrySize) {
      done(k, Fail(result, kChanged));
      continue;
    }
    // Caught for each entry, so that the loop goes on to the next.
    try {
      done(k, EntryWork(entry, reader.Entry()));
    } catch (const std::exception& thrown) {
      done(k, Fail(result, DescribeThrown(thrown)));
    } catch (...) {
      done(k, Fail(result, "an unexpected failure"));
    }
  }
}

ImageResult Worker::EntryWork(const InputEntry& entry, ByteSource& source) {
  // The declared size is still reported, though no byte is read.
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
  ImageResult result = ResultFor(entry);
  return Fail(result, DescribeImageFault(ImageFault::ReadError));
}

ImageResult Worker::EntryTrim(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  TrimRequest request;
  // This puts entry.path into request.input, so the archive's path has to be set after it.
  if (!TrimRequestFor(entry, result, request)) return result;
  request.input = entry.archive;  // what the output may never be
  if (!MakeOutputFolder(request.output, result)) return result;
  TrimReport report;
  DatTrimPlan plan;
  // The DAT's verdict comes out of the same pass as the trim, since the entry is read only once. A
  // plain file is judged by DatAllowsTrim beforehand; here the output folder has already been
  // made.
  const Fault fault =
      Streamed().Trim(source, request, report, m_options.dryRun, nullptr, m_options.dat ? &plan : nullptr);
  if (fault != ImageFault::None) return FailWrite(result, fault, request.output, false);
  // A DAT refusal is no fault: the pass succeeds and the verdict alone turns the entry into a
  // skip.
  if (m_options.dat && plan.verdict != DatTrimVerdict::Cut && plan.verdict != DatTrimVerdict::NothingToCut) {
    result.action = Action::Skipped;
    result.reason =
        plan.verdict == DatTrimVerdict::Conflicting ? DescribeConflict(plan.match.conflicting) : DescribeDatTrim(plan);
    return result;
  }
  return TrimDone(result, request, report);
}

// One pass: the header's facts, the rule's measure and trim's own plan together.
ImageResult Worker::EntryCheck(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.checked = true;
  result.size = entry.entrySize;
  ImageResult planned = ResultFor(entry);
  TrimRequest request;
  // Unlike a plain file's check, this one fails when trim's output can go nowhere: the single pass
  // needs a complete request.
  if (!TrimRequestFor(entry, planned, request)) return Fail(result, planned.reason);
  request.input = entry.archive;
  request.checkTail = !m_options.noVerify;
  TrimReport report;
  StreamFound found;
  // The true asks for a dry run: the entry is read and planned, and nothing is written.
  const Fault fault = Streamed().Trim(source, request, report, true, &found);
  result.check.info = found.info;
  const Fault& measured = found.measured;
  // Three outcomes are told apart in order: the image fails the rule, the stream fails, or only
  // trim's plan does. With an output in the way, the measure is fine and the fault is
  // OutputExists, so the entry ends as WouldFail.
  if (!Measured(entry, request.checkTail, measured, report, result)) return FailBy(result, measured);
  // The stream itself failed (a damaged entry): the entry failed, whatever its head said.
  if (IsReadFault(fault)) return FailBy(result, fault);
  if (fault == ImageFault::None) {
    result.check.trim = report.upToDate ? "up to date" : report.kept == report.length ? "nothing to cut" : "would trim";
    if (m_options.datNames) result.output = request.output;  // the name trim would give it
  } else {
    // Only the wording is wanted, so the scratch result takes the failure and its reason is copied
    // over.
    FailWrite(planned, fault, request.output, false);
    result.check.trim = "would fail: " + planned.reason;
    result.action = Action::WouldFail;
    result.reason = planned.reason;
  }
  AddCheckWarnings(result);
  return result;
}

ImageResult Worker::EntryRestore(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  RestoreRequest request;
  request.kind = entry.kind;
  request.input = entry.archive;
  if (!OutputFor(entry, result, request.output)) return result;
  request.writeWhenFull = !m_options.outputDir.empty();
  request.keepSameOutput = true;
  request.fill = m_options.fill;
  request.gbaSize = m_options.size;
  request.replaceExisting = m_options.force;
  request.clone = m_options.reflink;
  request.cancel = m_options.cancel;
  if (!MakeOutputFolder(request.output, result)) return result;
  RestoreReport report;
  DatMatch target;
  const Fault fault = Streamed().Restore(source, request, report, m_options.dryRun, m_options.dat ? &target : nullptr);
  if (fault.Failed()) return FailWrite(result, fault, request.output, false);
  // A missing or conflicting match fails a restore, where EntryTrim would skip. The missing match
  // is tested first and so gives the reason when both hold.
  if (m_options.dat && (target.form == DatForm::None || !target.conflicting.empty()))
    return Fail(result, target.form == DatForm::None ? NOT_IN_DAT : DescribeConflict(target.conflicting));
  return RestoreDone(result, request, report);
}

ImageResult Worker::EntryVerify(const InputEntry& entry, ByteSource& source) {
  ImageResult result = ResultFor(entry);
  result.size = entry.entrySize;
  std::string file;
  EntryFileName(entry.entryName, file);  // listed only when it has one
  DatMatch match;
  uint32_t length = 0;
  const Fault fault = Streamed().Verify(source, file, match, length);
  if (fault.Failed()) return FailBy(result, fault);
  // The DAT is dereferenced without a test: verify must not get here without one loaded.
  SetDatFields(result, *m_options.dat, match);
  result.action = match.form == DatForm::None ? Action::Unknown : Action::Verified;
  return result;
}
