/*
 * Runs the same image through the core twice, once from a real file and once as a stream from
 * memory, and requires both ways to end alike. Trim and restore compare faults, reports, output
 * bytes and leftover working files; verify compares the fault, the match and the length. With a
 * DAT index the file side first asks DatVerifier and acts on its answer, while the stream side
 * gets the index at construction and does it all in one call. The two sides write to separate
 * folders, since their outputs bear the same names.
 */
#include "StreamCheck.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Backend.h"
#include "StreamSources.h"
#include "core/DatVerify.h"
#include "core/Trim.h"
#include "hash/SystemHashes.h"

using namespace romtrim;

namespace {

std::string Ext(ImageKind kind) { return kind == ImageKind::Nds ? ".nds" : ".gba"; }

// expr reads one field of x.
#define SAME(expr)                                                                                             \
  do {                                                                                                         \
    const auto get = [](const auto& x) { return expr; };                                                       \
    if (get(a) != get(b)) return ::testing::AssertionFailure() << #expr << ": " << get(a) << " vs " << get(b); \
  } while (false)

// Clears the buffer first, so a missing file leaves it empty and not holding the bytes of an
// earlier read.
bool ReadIfThere(const std::string& path, Bytes& bytes) {
  bytes.clear();
  return PathExists(path) && ReadFileBytes(path, bytes);
}

std::string Describe(const Fault& fault) { return DescribeFault(fault); }

}  // namespace

::testing::AssertionResult SameInfo(const ImageInfo& a, const ImageInfo& b) {
  // SAME takes a and b by name from the function around it and returns at the first field that
  // differs, so a failure names one field only.
  SAME(x.kind == ImageKind::Nds);
  SAME(x.length);
  SAME(x.hasHeader);
  SAME(x.ds.title);
  SAME(x.ds.gameCode);
  // The plus promotes a byte to int, so a failure prints a number and not a character.
  SAME(+x.ds.unitCode);
  SAME(x.ds.headerCrcOk);
  SAME(x.ds.logoCrcOk);
  SAME(static_cast<int>(x.ds.secureAreaCrc));
  SAME(static_cast<int>(x.ds.secureArea));
  SAME(+x.ds.capacityCode);
  SAME(x.ds.chipCapacity);
  SAME(x.ds.usedSize);
  SAME(x.ds.hasDsiTotal);
  SAME(x.ds.dsiTotal);
  SAME(x.ds.downloadPlaySignature);
  // The fields of both kinds are compared whatever the kind, so those that do not apply must be
  // left alike as well.
  SAME(x.gba.title);
  SAME(x.gba.gameCode);
  SAME(x.gba.fixedByteOk);
  SAME(x.gba.complementOk);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameMatch(const DatMatch& a, const DatMatch& b) {
  SAME(static_cast<int>(x.form));
  // Compared as an address: both matches must point at the same entry, which works only when they
  // come from one index.
  SAME(static_cast<const void*>(x.rom));
  SAME(+x.fill);
  SAME(x.fullSize);
  SAME(x.crc32);
  SAME(x.sha1);
  SAME(x.all.size());
  SAME(x.conflicting.size());
  // The sizes were found equal above, so i is in range for both lists. The order of the candidates
  // counts too.
  for (size_t i = 0; i < a.all.size(); ++i)
    if (a.all[i].rom != b.all[i].rom || a.all[i].form != b.all[i].form)
      return ::testing::AssertionFailure() << "candidate " << i;
  return ::testing::AssertionSuccess();
}

// The index may be null; trim and restore then leave out the DAT steps. The same index serves the
// stream side and the verifiers made later, as SameMatch needs.
StreamCheck::StreamCheck(const DatIndex* index)
    : m_file(m_dir / "file"),
      m_stream(m_dir / "stream"),
      m_index(index),
      m_streams(SystemFiles(), SystemHashes(), index) {
  SystemFiles().MakeFolder(m_file);
  SystemFiles().MakeFolder(m_stream);
}

std::string StreamCheck::FileInput(ImageKind kind) const { return SystemFiles().Join(m_file, "game" + Ext(kind)); }
// Nothing is written at this path here: it only stands as the request's input, while the image's
// bytes come from a MemorySource.
std::string StreamCheck::Archive() const { return SystemFiles().Join(m_stream, "games.zip"); }
std::string StreamCheck::FileOutput(ImageKind kind, const char* suffix) const {
  return SystemFiles().Join(m_file, "game" + std::string(suffix) + Ext(kind));
}
std::string StreamCheck::StreamOutput(ImageKind kind, const char* suffix) const {
  return SystemFiles().Join(m_stream, "game" + std::string(suffix) + Ext(kind));
}

// Removes the outputs of both kinds, so that one left by an earlier case is not taken for this
// one's. A name that is not there is no failure.
void StreamCheck::Clean() {
  for (ImageKind kind : {ImageKind::Nds, ImageKind::Gba})
    for (const char* suffix : {"_Trim", "_Restored"}) {
      std::remove(FileOutput(kind, suffix).c_str());
      std::remove(StreamOutput(kind, suffix).c_str());
    }
}

// Looks for the working files' prefix at the start of each name in both folders, and goes on after
// a hit so that every leftover is named.
bool StreamCheck::NoWorkingFile(const std::string& label) {
  bool ok = true;
  for (const std::string& folder : {m_file, m_stream})
    for (const std::string& name : ListFolder(folder))
      if (name.find("~RomTrim-") == 0) {
        ADD_FAILURE() << label << ": a working file is left: " << name;
        ok = false;
      }
  return ok;
}

// Trims by file and by stream from the same base request, where only kind, input and output are
// replaced, and compares all that comes out. The plan flag is handed to both sides alike.
bool StreamCheck::SameTrim(ImageKind kind, const Bytes& image, const std::string& label, TrimRequest base, bool plan) {
  Clean();
  EXPECT_TRUE(WriteFileBytes(FileInput(kind), image));
  TrimRequest fileRequest = base, streamRequest = base;
  fileRequest.kind = streamRequest.kind = kind;
  fileRequest.input = FileInput(kind);
  fileRequest.output = FileOutput(kind);
  streamRequest.input = Archive();
  streamRequest.output = StreamOutput(kind);

  // The file: check's two calls, trim --dat's guard, then the trim.
  ImageInfo info;
  const Fault infoFault = ReadImageInfo(SystemFiles(), fileRequest.input, kind, info);
  Trimmer trimmer(SystemFiles());
  TrimReport measuredReport;
  const Fault measured = trimmer.Measure(fileRequest, measuredReport);
  DatTrimPlan filePlan;
  Fault fileFault;
  TrimReport fileReport;
  // Stays true without an index, where no guard stands before the trim.
  bool trimmed = true;
  if (m_index) {
    DatVerifier verifier(SystemFiles(), SystemHashes(), *m_index);
    fileFault = verifier.PlanTrim(fileRequest.input, kind, filePlan);
    // Only these two verdicts lead on to the trim. After any other the file side has no trim
    // report, so the report's fields are not compared below, but the fault, the outputs and the
    // guard's own answer still are.
    trimmed = !fileFault.Failed() &&
              (filePlan.verdict == DatTrimVerdict::Cut || filePlan.verdict == DatTrimVerdict::NothingToCut);
  }
  if (trimmed) fileFault = trimmer.Trim(fileRequest, fileReport, plan);

  MemorySource source(image);
  source.Named("game" + Ext(kind));  // the file's own name
  StreamFound found;
  DatTrimPlan streamPlan;
  TrimReport streamReport;
  // One call has to yield what the file side gathered from several: the header facts and the
  // measured result in found, the guard's answer in streamPlan. Without an index the plan pointer
  // is null.
  const Fault streamFault =
      m_streams.Trim(source, streamRequest, streamReport, plan, &found, m_index ? &streamPlan : nullptr);

  bool ok = true;
  // Notes a mismatch and goes on, so one run shows all the differences of a case.
  const auto expect = [&](bool same, const std::string& what) {
    if (!same) ADD_FAILURE() << label << ": " << what;
    ok = ok && same;
  };
  expect(streamFault == fileFault.kind && streamFault.reason == fileFault.reason,
         "the stream: " + Describe(streamFault) + "; the file: " + Describe(fileFault));
  if (trimmed) {
    expect(streamReport.length == fileReport.length, "length");
    // After a failed trim the kept lengths may differ here; the measured one is compared further
    // down.
    expect(streamReport.kept == fileReport.kept || fileFault.Failed(), "kept");
    expect(streamReport.written == fileReport.written, "written");
    expect(streamReport.upToDate == fileReport.upToDate, "up to date");
    expect(streamReport.dataCut == fileReport.dataCut, "data cut");
  }
  Bytes fileOut, streamOut;
  // Two missing outputs read as two empty buffers and compare equal, so presence is checked on its
  // own; otherwise a missing output would pass for an empty one.
  const bool fileThere = ReadIfThere(fileRequest.output, fileOut);
  const bool streamThere = ReadIfThere(streamRequest.output, streamOut);
  expect(fileThere == streamThere, "an output is there for one only");
  expect(fileOut == streamOut, "the outputs differ");
  // The facts are compared only if the file's header could be read; else info holds nothing to go
  // by.
  if (!infoFault.Failed()) {
    const ::testing::AssertionResult same = SameInfo(found.info, info);
    expect(static_cast<bool>(same), std::string("the header facts: ") + same.message());
  }
  expect(found.measured == measured.kind && found.measured.reason == measured.reason,
         "measured: " + Describe(found.measured) + " vs " + Describe(measured));
  // TailHoldsData is the one fault after which the kept length is still compared. This also runs
  // when the guard stopped the trim, so the stream must report its measured length even then.
  if (!measured.Failed() || measured == ImageFault::TailHoldsData)
    expect(streamReport.kept == measuredReport.kept, "measured kept");
  if (m_index) {
    expect(streamPlan.verdict == filePlan.verdict, "the guard's verdict");
    expect(streamPlan.length == filePlan.length && streamPlan.kept == filePlan.kept, "the guard's lengths");
    const ::testing::AssertionResult same = SameMatch(streamPlan.match, filePlan.match);
    expect(static_cast<bool>(same), std::string("the guard's match: ") + same.message());
  }
  // The folder check comes first so that it runs even when ok is already false.
  return NoWorkingFile(label) && ok;
}

// The counterpart of SameTrim for restoring, with "_Restored" outputs and the rom looked up first
// when there is an index.
bool StreamCheck::SameRestore(ImageKind kind, const Bytes& image, const std::string& label, RestoreRequest base,
                              bool plan) {
  Clean();
  EXPECT_TRUE(WriteFileBytes(FileInput(kind), image));
  RestoreRequest fileRequest = base, streamRequest = base;
  fileRequest.kind = streamRequest.kind = kind;
  fileRequest.input = FileInput(kind);
  fileRequest.output = FileOutput(kind, "_Restored");
  streamRequest.input = Archive();
  streamRequest.output = StreamOutput(kind, "_Restored");

  DatMatch fileTarget;
  Fault fileFault;
  RestoreReport fileReport;
  bool restored = true;
  if (m_index) {
    // As restore --dat asks: the rom first, then a restore to its size and fill.
    DatVerifier verifier(SystemFiles(), SystemHashes(), *m_index);
    uint32_t length = 0;
    fileFault = verifier.PlanRestore(fileRequest.input, fileTarget, length);
    // The file is restored only when one form was matched and no candidates conflict; otherwise
    // both sides must agree on the fault and the target alone, and on whether an output is there.
    restored = !fileFault.Failed() && fileTarget.form != DatForm::None && fileTarget.conflicting.empty();
    // Only the file's request is given the size and fill found. The stream's keeps those of base,
    // so it has to find them through its own index to produce the same bytes.
    fileRequest.size = fileTarget.fullSize;
    fileRequest.fill = fileTarget.fill;
  }
  Restorer restorer(SystemFiles());
  // Replaces the fault of the lookup, which did not fail if this line restores.
  if (restored) fileFault = restorer.Restore(fileRequest, fileReport, plan);

  MemorySource source(image);
  source.Named("game" + Ext(kind));  // the file's own name
  DatMatch streamTarget;
  RestoreReport streamReport;
  const Fault streamFault =
      m_streams.Restore(source, streamRequest, streamReport, plan, m_index ? &streamTarget : nullptr);

  bool ok = true;
  const auto expect = [&](bool same, const std::string& what) {
    if (!same) ADD_FAILURE() << label << ": " << what;
    ok = ok && same;
  };
  expect(streamFault == fileFault.kind && streamFault.reason == fileFault.reason,
         "the stream: " + Describe(streamFault) + "; the file: " + Describe(fileFault));
  if (restored) {
    expect(streamReport.length == fileReport.length, "length");
    expect(streamReport.padded == fileReport.padded, "padded");
    expect(streamReport.guessed == fileReport.guessed, "guessed");
    expect(streamReport.written == fileReport.written, "written");
    expect(streamReport.upToDate == fileReport.upToDate, "up to date");
  }
  if (m_index) {
    // Compared even when nothing was restored, since a refusal must rest on the same match.
    const ::testing::AssertionResult same = SameMatch(streamTarget, fileTarget);
    expect(static_cast<bool>(same), std::string("the target: ") + same.message());
  }
  Bytes fileOut, streamOut;
  const bool fileThere = ReadIfThere(fileRequest.output, fileOut);
  const bool streamThere = ReadIfThere(streamRequest.output, streamOut);
  expect(fileThere == streamThere, "an output is there for one only");
  expect(fileOut == streamOut, "the outputs differ");
  return NoWorkingFile(label) && ok;
}

// Needs an index, as m_index is dereferenced without a check. No output is compared, so there is
// no Clean and no look for working files.
bool StreamCheck::SameVerify(ImageKind kind, const Bytes& image, const std::string& label) {
  EXPECT_TRUE(WriteFileBytes(FileInput(kind), image));
  DatVerifier verifier(SystemFiles(), SystemHashes(), *m_index);
  DatMatch fileMatch, streamMatch;
  uint32_t fileLength = 0, streamLength = 0;
  const Fault fileFault = verifier.Verify(FileInput(kind), fileMatch, fileLength);
  MemorySource source(image);
  source.Named("game" + Ext(kind));  // the file's own name
  const Fault streamFault = m_streams.Verify(source, "game" + Ext(kind), streamMatch, streamLength);
  const ::testing::AssertionResult same = SameMatch(streamMatch, fileMatch);
  // Fault kind, length and match are judged together, so the message gives both faults beside the
  // first field that differs.
  const bool ok = streamFault == fileFault.kind && streamLength == fileLength && same;
  if (!ok)
    ADD_FAILURE() << label << ": " << Describe(streamFault) << " vs " << Describe(fileFault) << "; " << same.message();
  return ok;
}
