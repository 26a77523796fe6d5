#include "core/ImageStream.h"

#include <cstring>

#include "core/dat/TrimVerdict.h"
#include "core/image/HeadInfo.h"
#include "core/image/NoThrow.h"
#include "core/output/OutputProcedure.h"
#include "core/stream/StreamDigests.h"
#include "core/stream/StreamOutput.h"
#include "core/stream/StreamReader.h"
#include "core/stream/StreamedRule.h"
#include "core/trim/RestoreSize.h"
#include "core/trim/TrimOrder.h"

namespace romtrim {

static_assert(StreamedImages::CHUNK > IMAGE_HEAD_BYTES, "the head and the byte after it fit one read");

namespace {

// The largest GBA cartridge. A GBA image's kept length is known only at its end: one
// up to this size is held in memory as it passes, so that one with nothing to cut is
// never written (a working file made only to go again).
constexpr uint32_t kGbaHeldLimit = 32u << 20;

// Reads the stream in order into buffer, a chunk at a time, and hands each chunk to
// take(at, bytes, count): the head first (its first min(length, IMAGE_HEAD_BYTES)
// bytes, given to head(bytes, count) before, which may ask for one byte more), then
// reads of CHUNK bytes, one fewer where split(end) says. Stops early once more() says
// nothing more is needed; the source is held to its length when read to the end.
template <typename Head, typename Split, typename Take, typename More>
Fault ReadPass(StreamReader& reader, uint8_t* buffer, Head head, Split split, Take take, More more) {
  const uint32_t length = reader.Length();
  uint32_t count = length < IMAGE_HEAD_BYTES ? length : IMAGE_HEAD_BYTES;
  Fault fault = reader.Fill(buffer, count);
  if (fault.Failed()) return fault;
  if (head(buffer, count)) {
    fault = reader.Fill(buffer + count, 1);
    if (fault.Failed()) return fault;
    ++count;
  }
  take(0u, buffer, count);
  while (!reader.AtEnd() && more()) {
    const uint32_t at = reader.Position();
    uint32_t end = length - at < StreamedImages::CHUNK ? length : at + StreamedImages::CHUNK;
    if (split(end)) --end;
    fault = reader.Fill(buffer, end - at);
    if (fault.Failed()) return fault;
    take(at, buffer, end - at);
  }
  return reader.AtEnd() ? reader.CheckEnd() : Fault();
}

// A pass with no head of its own to look at.
Fault ReadWhole(StreamReader& reader, uint8_t* buffer, StreamDigests& digests) {
  return ReadPass(
      reader, buffer, [](const uint8_t*, uint32_t) { return false; }, [](uint32_t) { return false; },
      [&](uint32_t, const uint8_t* bytes, uint32_t count) { digests.Feed(bytes, count); }, [] { return true; });
}

bool HeadFault(const Fault& fault) { return fault == ImageFault::NotDsImage || fault == ImageFault::UsedSizePastEnd; }

}  // namespace

StreamedImages::StreamedImages(FileSystem& files, HashLibrary& library, const DatIndex* index)
    : m_files(files), m_library(library), m_index(index) {}

Fault StreamedImages::Trim(ByteSource& source, const TrimRequest& request, TrimReport& report, bool plan,
                           StreamFound* found, DatTrimPlan* guard) {
  return NoThrow([&] { return RunTrim(source, request, report, plan, found, guard); });
}

Fault StreamedImages::Restore(ByteSource& source, const RestoreRequest& request, RestoreReport& report, bool plan,
                              DatMatch* target) {
  return NoThrow([&] { return RunRestore(source, request, report, plan, target); });
}

Fault StreamedImages::Verify(ByteSource& source, const std::string& fileName, DatMatch& match, uint32_t& length) {
  return NoThrow([&] { return RunVerify(source, fileName, match, length); });
}

// The order of a file's faults is kept: with a guard, PlanTrim's first (the stream's,
// the header's), then its verdict; then a trim's own (TrimOrder, a file's too).
Fault StreamedImages::RunTrim(ByteSource& source, const TrimRequest& request, TrimReport& report, bool plan,
                              StreamFound* found, DatTrimPlan* guard) {
  report = TrimReport{};
  if (found) *found = StreamFound{};
  if (found) found->info.kind = request.kind;
  if (guard) *guard = DatTrimPlan{};
  // An archive is never changed: its entry is always trimmed into a new file.
  const Fault target = request.inPlace ? Fault(ImageFault::OutputIsInput) : CheckOutputTarget(m_files, request);
  if (target.Failed() && !found && !guard) return target;
  if (guard && !m_index) return ImageFault::NoDat;
  if (!m_buffer.Reserve(CHUNK)) return ImageFault::OutOfMemory;
  StreamReader reader(source, request.cancel, m_progress);
  Fault fault = reader.Open();
  const uint32_t length = reader.Length();
  StreamedRule rule(request.kind, length, request.checkTail, request.cutData);
  StreamOutput output(m_files, request, m_compare, CHUNK);
  StreamDigests digests(m_library, m_runs);
  if (!fault.Failed() && guard) fault = digests.Start(*m_index);
  bool headRead = false, begun = false, keptTold = false;
  const auto unchanged = [&] { return rule.Kept() == length && !request.writeWhenUnchanged; };
  // An image that may turn out not to be cut is written whole as it passes (a stream
  // is read once); one that is cut after all is cut to its kept length at the end.
  const bool whole = request.copyWhole && !request.inPlace;
  const auto sound = [&] { return !rule.RuleFault().Failed() || (whole && MayCopyWhole(rule.RuleFault().kind)); };
  // Where the memory cannot be had, the image is written as it passes, as a larger one is.
  ImageBuffer held;
  const bool hold = request.kind == ImageKind::Gba && !plan && !request.writeWhenUnchanged && !whole &&
                    !target.Failed() && length <= kGbaHeldLimit && held.Allocate(length);
  if (!fault.Failed()) {
    fault = ReadPass(
        reader, m_buffer.data(),
        [&](const uint8_t* head, uint32_t count) {
          rule.Head(head, count);
          headRead = true;
          return rule.SplitsAt(count);
        },
        [&](uint32_t end) { return rule.SplitsAt(end); },
        [&](uint32_t at, const uint8_t* bytes, uint32_t count) {
          rule.Take(at, bytes, count);
          const bool clean = !target.Failed() && sound();
          if (hold) {
            if (clean) std::memcpy(held.data() + at, bytes, count);
          } else {
            if (!begun && clean && !(rule.KeptKnown() && unchanged())) {
              output.Begin(plan);
              begun = true;
            }
            // DS: only the kept bytes (known before the first byte past the used area).
            const uint32_t end =
                request.kind == ImageKind::Nds && rule.KeptKnown() && !whole ? rule.Kept() : at + count;
            if (begun && clean && end > at) output.Put(at, bytes, end - at < count ? end - at : count);
          }
          if (!guard) return;
          if (request.kind == ImageKind::Nds && rule.KeptKnown() && !keptTold) {
            digests.KeepAt(rule.Kept());
            keptTold = true;
          }
          digests.Feed(bytes, count);
        },
        [&] {
          if (whole && MayCopyWhole(rule.RuleFault().kind) && !target.Failed()) return true;
          return !HeadFault(rule.RuleFault()) && (guard || !rule.RuleFault().Failed());
        });
  }
  if (!fault.Failed() && reader.AtEnd()) rule.End();
  const Fault image = fault.Failed() ? fault : rule.RuleFault();
  report.length = length;
  report.kept = rule.KeptKnown() && !HeadFault(image) ? rule.Kept() : 0;
  if (rule.DataSeen() && !image.Failed()) report.dataCut = length - report.kept;
  if (found) {
    if (headRead) found->info = rule.Info();
    found->info.length = length;
    found->measured = image;
  }
  if (guard) {
    guard->length = report.length;
    guard->kept = report.kept;
    if (image.Failed() && image != ImageFault::TailHoldsData) return image;
    fault = digests.End(report.kept);
    if (!fault.Failed()) fault = JudgeTrim(*m_index, m_runs, digests, source.Name(), *guard);
    if (fault.Failed()) return fault;
    if (guard->verdict != DatTrimVerdict::Cut && guard->verdict != DatTrimVerdict::NothingToCut) return Fault();
  }
  bool write = false;
  fault = TrimOrder(request, target, image, report, write);
  if (fault.Failed() || !write) return fault;
  if (hold) {
    // Now that there is a tail to cut: the checks, then the kept bytes.
    output.Begin(plan);
    output.Put(0, held.data(), report.kept);
  }
  return output.Finish(report.kept, plan, report);
}

// As a file's restore: the output named the input, the size, an image at its size
// already; then the output's up-to-date rule, checks and write. With a target, the
// rom's choice (a whole pass) comes first, as restore --dat asks it before the restore.
Fault StreamedImages::RunRestore(ByteSource& source, const RestoreRequest& request, RestoreReport& report, bool plan,
                                 DatMatch* target) {
  report = RestoreReport{};
  if (target) *target = DatMatch{};
  const Fault check = request.inPlace ? Fault(ImageFault::OutputIsInput) : CheckOutputTarget(m_files, request);
  if (check.Failed() && !target) return check;
  if (target && !m_index) return ImageFault::NoDat;
  if (!m_buffer.Reserve(CHUNK)) return ImageFault::OutOfMemory;
  StreamReader reader(source, request.cancel, m_progress);
  Fault fault = reader.Open();
  if (fault.Failed()) return fault;
  const uint32_t length = reader.Length();
  report.length = length;
  StreamOutput output(m_files, request, m_compare, CHUNK);
  StreamDigests digests(m_library, m_runs);
  if (target) fault = digests.Start(*m_index);
  if (fault.Failed()) return fault;
  uint8_t header[NDS_HEADER_BYTES] = {};
  // The size, where the request gives it or the header does: before anything is written.
  const auto sized = [&](const RestoreRequest& asked) {
    uint64_t size = 0;
    const Fault refused = RestoreSize(asked, header, length, size, report.guessed);
    if (!refused.Failed()) report.padded = size;
    return refused;
  };
  Fault size;
  bool full = false;
  fault = ReadPass(
      reader, m_buffer.data(),
      [&](const uint8_t* head, uint32_t count) {
        std::memcpy(header, head, count < NDS_HEADER_BYTES ? count : NDS_HEADER_BYTES);
        if (!target) {
          size = sized(request);
          full = !size.Failed() && report.padded == length && !request.writeWhenFull;
        }
        if (!check.Failed() && !size.Failed() && !full) output.Begin(plan);
        return false;
      },
      [](uint32_t) { return false; },
      [&](uint32_t at, const uint8_t* bytes, uint32_t count) {
        if (size.Failed() || full) return;
        output.Put(at, bytes, count);
        if (target) digests.Feed(bytes, count);
      },
      [&] { return !size.Failed() && !full; });
  if (fault.Failed()) return fault;
  if (size.Failed() || full) return size;
  RestoreRequest asked = request;
  if (target) {
    fault = digests.End(length);
    if (!fault.Failed()) fault = RestoreTarget(*m_index, m_runs, digests, source.Name(), *target);
    if (fault.Failed()) return fault;
    // No rom, or roms that restore differently: nothing to restore to.
    if (target->form == DatForm::None || !target->conflicting.empty()) return Fault();
    if (check.Failed()) return check;
    asked.size = target->fullSize;
    asked.fill = target->fill;
    size = sized(asked);
    if (size.Failed()) return size;
    if (report.padded == length && !request.writeWhenFull) return Fault();
  }
  output.PutFill(length, asked.fill, report.padded, m_buffer);
  return output.Finish(report.padded, plan, report);
}

Fault StreamedImages::RunVerify(ByteSource& source, const std::string& fileName, DatMatch& match, uint32_t& length) {
  match = DatMatch{};
  length = 0;
  if (!m_index) return ImageFault::NoDat;
  if (!m_buffer.Reserve(CHUNK)) return ImageFault::OutOfMemory;
  StreamReader reader(source, m_cancel, m_progress);
  Fault fault = reader.Open();
  if (fault.Failed()) return fault;
  length = reader.Length();
  StreamDigests digests(m_library, m_runs);
  fault = digests.Start(*m_index);
  if (!fault.Failed()) fault = ReadWhole(reader, m_buffer.data(), digests);
  if (!fault.Failed()) fault = digests.End(length);
  if (!fault.Failed()) fault = FindInDat(*m_index, m_runs, digests, fileName, match);
  return fault;
}

}  // namespace romtrim
