/*
 * Turns one input entry into one ImageResult: Run picks the command, which fills a request from
 * the options, hands it to the trimmer or restorer, and translates the fault and report that come
 * back into an action, a reason, sizes and notes. Trim and restore keep one order: the output path
 * is settled, the DAT guard may refuse, the output's folder is made, and only then does the core
 * run. A step that cannot go on fills in the result and returns early. Trim's request is built in
 * one place, so check can plan the same trim without running it.
 */
#include "cli/Worker.h"

#include "cli/CheckWarnings.h"
#include "cli/FaultText.h"
#include "cli/OutputPath.h"
#include "cli/PathText.h"

using namespace romtrim;

namespace {

const char* const kGbaGuess = "a GBA size is a guess (no header field holds it): --size sets it";
const char* const kFillGuess =
    "the fill is a guess (a trimmed image keeps none): --fill sets it; restore --dat gives the exact dump";
// A text of its own for both guesses, since RestoreDone puts it in place of the size note and does
// not join the two.
const char* const kBothGuessed =
    "the fill and the GBA size are guesses (no header field holds them): --fill and --size set them; restore --dat "
    "gives the exact dump";

}  // namespace

// Needs the facts and tail verdict already in result.check. An image whose header was taken for
// none gets no warning, and a GBA image returns before the DS fields are looked at.
void AddCheckWarnings(ImageResult& result) {
  const ImageInfo& info = result.check.info;
  if (!info.hasHeader) return;
  if (info.kind == ImageKind::Gba) {
    if (!info.gba.fixedByteOk)
      result.warnings.push_back("the fixed byte at 0xB2 is not 0x96 (homebrew often lacks it)");
    if (!info.gba.complementOk)
      result.warnings.push_back("the header complement at 0xBD is wrong (homebrew often lacks it)");
    return;
  }
  if (!info.ds.headerCrcOk) result.warnings.push_back("the header CRC does not match");
  if (!info.ds.logoCrcOk) result.warnings.push_back("the logo CRC is not 0xCF56");
  // Only a definite difference warns; the other values of the check stay silent here.
  if (info.ds.secureAreaCrc == CrcCheck::Differs)
    result.warnings.push_back("the secure-area CRC differs (as on a dump whose secure area was decrypted)");
  // Measured sets this only for a DS image whose tail was read or is empty. The comparison with
  // false keeps a verdict that was never reached from being told as data.
  if (result.check.tailAllFill == false)
    result.warnings.push_back("the tail holds data: trim cuts it only with --cut-data");
}

ImageResult Noted(ImageResult result, const InputEntry& entry) {
  // What is not written is named by nothing: a skip or a failure tells its own reason.
  if (entry.datNote.empty() || result.action == Action::Failed || result.action == Action::Skipped) return result;
  // The DAT's note goes first: notes "A" from the DAT and "B" from the command become "A; B".
  result.note = result.note.empty() ? entry.datNote : entry.datNote + "; " + result.note;
  return result;
}

// Overrides any verdict but a failure, which keeps its own reason. The trim text, the action and
// the reason change together so that they cannot disagree, and Tally then leaves the image out of
// the sizes.
void RefuseByClaims(ImageResult& result, const std::string& reason) {
  if (result.action == Action::Failed) return;
  result.check.trim = "would fail: " + reason;
  result.action = Action::WouldFail;
  result.reason = reason;
}

// TailHoldsData counts as a successful measure: the rule found where the image ends, and the data
// behind it is a verdict, not an error. On false the action and reason are still unset, and the
// caller must fail the result.
bool Worker::Measured(const InputEntry& entry, bool tailChecked, const Fault& measured, const TrimReport& report,
                      ImageResult& result) {
  if (measured != ImageFault::None && measured != ImageFault::TailHoldsData) {
    // What the header seemed to say is no DS image's: only the failure is told.
    result.check.info.hasHeader = false;
    return false;
  }
  result.after = report.kept;
  // The tail's content is known only when it was read or when there is none. With kept 100 of
  // length 100 the verdict holds even unread; with kept 60 of 100 and no tail check the field
  // stays unset.
  if (entry.kind == ImageKind::Nds && (tailChecked || report.kept == report.length))
    result.check.tailAllFill = measured == ImageFault::None;
  // Judged by the sizes alone, so data in the tail still gives WouldTrim here. The callers turn
  // that into WouldFail when trim's own plan refuses.
  result.action = report.kept == report.length ? Action::AlreadyTrimmed : Action::WouldTrim;
  return true;
}

ImageResult Worker::ResultFor(const InputEntry& entry) {
  ImageResult result;
  result.path = entry.path;
  result.kind = entry.kind;
  result.archive = entry.archive;
  result.entry = entry.entryName;
  return result;
}

void Worker::SetSize(ImageResult& result, ImageFault fault, uint32_t length) {
  // The 32-bit length cannot hold 4 GiB or more, so the file system is asked instead. If it gives
  // no answer, the size stays unset.
  if (fault == ImageFault::TooLarge) {
    PathFacts facts;
    SystemError error;
    if (m_files.Look(result.path, facts, error) == Answer::Yes && !facts.isFolder) result.size = facts.size;
  } else if (fault != ImageFault::InputOpen && fault != ImageFault::NotRegularFile) {
    result.size = length;
  }
}

ImageResult Worker::Run(const InputEntry& entry) {
  // The listing has already judged these entries: a skip stays a skip, any other type than an
  // image becomes a failure, and the entry's own reason is passed on.
  if (entry.type != InputEntry::Type::Image) {
    ImageResult result;
    result.path = entry.path;
    result.archive = entry.archive;
    result.entry = entry.entryName;
    result.action = entry.type == InputEntry::Type::Skipped ? Action::Skipped : Action::Failed;
    result.reason = entry.reason;
    return result;
  }
  try {
    switch (m_options.command) {
      case Command::Trim:
        return Noted(Trim(entry), entry);
      case Command::Check:
        return Noted(Check(entry), entry);
      case Command::Restore:
        return Noted(Restore(entry), entry);
      case Command::Verify:
        return Noted(Verify(entry), entry);
    }
  } catch (const std::exception& thrown) {
    // This face's own (an allocation, a DAT look-up's): a trim, a restore and a check
    // throw nothing. Told as what it is: only a failed allocation is "not enough memory".
    ImageResult result = ResultFor(entry);
    // What the command had filled in is lost with the throw, so this result starts again from the
    // entry's path, kind and archive names.
    return Fail(result, DescribeThrown(thrown));
  } catch (...) {
  }
  // Reached by a thrown value that is no std::exception, whose handler above is empty, and by a
  // command outside the four cases.
  ImageResult result = ResultFor(entry);
  return Fail(result, "an unexpected failure");
}

bool Worker::OutputFor(const InputEntry& entry, ImageResult& result, std::string& output) {
  std::string reason;
  if (OutputOf(m_files, m_options, entry, output, reason)) return true;
  Fail(result, reason);
  return false;
}

bool Worker::MakeOutputFolder(const std::string& output, ImageResult& result) {
  // Only a real run with an output folder goes on from here; a dry run must leave the disk as it
  // is.
  if (m_options.outputDir.empty() || m_options.inPlace || m_options.dryRun) return true;
  const std::string folder = m_files.FolderOf(output);
  SystemError error;
  // No answer is not yet a failure: MakeFolder is tried then too, and its error is the one that
  // counts.
  if (m_files.IsFolder(folder, error) == Answer::Yes) return true;
  error = m_files.MakeFolder(folder);
  if (!error.Failed()) return true;
  Fail(result, WithReason("the folder " + folder + " could not be made", error.text));
  return false;
}

ImageResult& Worker::FailWrite(ImageResult& result, const Fault& fault, const std::string& output, bool inPlace) {
  // The core's text names a trim; a restore's input changed while it was restored.
  if (fault == ImageFault::Changed && m_options.command == Command::Restore)
    return Fail(result, WithReason(INPUT_CHANGED_IN_RESTORE, fault.reason));
  // Only OutputExists goes on to the hint about -f, as that option sets replaceExisting and so can
  // change the outcome.
  if (fault != ImageFault::OutputExists) return Fail(result, DescribeWriteFault(m_files, fault, output, inPlace));
  // The file in the way is the output: the line names it.
  result.failedPath = output;
  return Fail(result, DescribeWriteFault(m_files, fault, output, inPlace) + " (use -f to replace it)");
}

// Shared by trim, check's plan and the archive entries, so an option handled here reaches all of
// them. Callers may adjust the request afterwards: Check may turn the tail check off, and the
// archive functions replace the input.
bool Worker::TrimRequestFor(const InputEntry& entry, ImageResult& result, TrimRequest& request) {
  request.kind = entry.kind;
  request.input = entry.path;
  if (!OutputFor(entry, result, request.output)) return false;
  request.inPlace = m_options.inPlace;
  request.protectedOutput = ProtectedOutput::Refuse;
  request.replaceExisting = m_options.force;
  // -f replaces outputs, nothing more: data in a tail goes only on --cut-data's word.
  request.checkTail = true;
  // One option field with two uses: here it lets a tail with data be cut, while in Check it keeps
  // the tail from being read.
  request.cutData = m_options.noVerify;
  // Into a folder of its own, the whole set arrives: an image with nothing to cut is copied.
  request.writeWhenUnchanged = !m_options.outputDir.empty() && !m_options.inPlace;
  // ... and so does one that may not be cut: it is copied as it is, told why.
  // (Not for stdout: what goes there is the trim the user asked for, or nothing.)
  request.copyWhole = request.writeWhenUnchanged && !m_options.toStdout;
  request.keepSameOutput = true;
  request.clone = m_options.reflink;
  request.cancel = m_options.cancel;
  return true;
}

std::string Worker::WhatTrimWouldDo(const InputEntry& entry, const TrimRequest* request, const Fault& fault,
                                    const TrimReport& report, std::string& failure) {
  // Up to date is tested first, because an output that is already right may belong to an image
  // with nothing to cut.
  if (request && fault == ImageFault::None)
    return report.upToDate ? "up to date" : report.kept == report.length ? "nothing to cut" : "would trim";
  if (request) {
    // A scratch result: FailWrite is run only for its wording, so check gives the same reason that
    // trim would.
    ImageResult planned = ResultFor(entry);
    failure = FailWrite(planned, fault, request->output, request->inPlace).reason;
  }
  return "would fail: " + failure;
}

ImageResult Worker::Trim(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  TrimRequest request;
  if (!TrimRequestFor(entry, result, request)) return result;
  // The guard comes before the folder is made, so an image the DAT refuses leaves no empty folder
  // behind.
  if (m_options.dat && !DatAllowsTrim(entry, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  TrimReport report;
  const Fault fault = m_trimmer.Trim(request, report, m_options.dryRun);
  // Set before the fault is looked at, so a trim that failed after opening its input still shows
  // the size.
  SetSize(result, fault.kind, report.length);
  if (fault != ImageFault::None) return FailWrite(result, fault, request.output, request.inPlace);
  return TrimDone(result, request, report);
}

// The order of the tests matters: up to date, copied whole, nothing to cut, and what is left was
// really cut. Dry runs come through here as well, and only the action's name tells them apart.
ImageResult& Worker::TrimDone(ImageResult& result, const TrimRequest& request, const TrimReport& report) const {
  result.after = report.kept;
  if (report.written) result.cloned = report.cloned;
  if (report.upToDate) {
    result.action = Action::UpToDate;
    result.output = request.output;
    return result;
  }
  // Here copiedWhole is the fault that forbade the cut. It is tested before the sizes are
  // compared, so the reason is told whatever kept holds.
  if (report.copiedWhole != ImageFault::None) {
    result.action = m_options.dryRun ? Action::WouldCopyWhole : Action::CopiedWhole;
    result.reason = DescribeImageFault(report.copiedWhole);
    result.output = request.output;
    if (report.folderNotFlushed) result.note = WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
    return result;
  }
  if (report.kept == report.length) {
    result.action = Action::AlreadyTrimmed;
    if (request.writeWhenUnchanged) result.output = request.output;  // copied whole
    return result;
  }
  result.action = m_options.dryRun ? Action::WouldTrim : Action::Trimmed;
  result.output = request.output;
  result.dataCut = report.dataCut;
  if (report.folderNotFlushed) result.note = WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
  return result;
}

ImageResult Worker::Check(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  result.checked = true;
  TrimRequest request;
  request.kind = entry.kind;
  request.input = entry.path;
  request.checkTail = !m_options.noVerify;
  request.cancel = m_options.cancel;
  // trim's own request: where its output cannot go, trim would fail for that reason.
  ImageResult planned = ResultFor(entry);
  TrimRequest plan;
  const bool hasPlan = TrimRequestFor(entry, planned, plan);
  // check --no-verify reads no tail, not even for trim's plan.
  if (m_options.noVerify) plan.checkTail = false;
  CheckReport check;
  // One call for both the measure and the plan. Without a plan, because trim's output could go
  // nowhere, nullptr is passed and planned.reason already says why.
  m_trimmer.Check(request, hasPlan ? &plan : nullptr, check);
  result.check.info = check.info;
  Fault fault = check.infoFault;
  SetSize(result, fault.kind, result.check.info.length);
  if (fault.Failed()) return Fail(result, fault);
  const TrimReport& report = check.measured;
  fault = check.measureFault;
  // A failed measure does not end the check: what trim would do is still told below. Measured has
  // cleared hasHeader by then, so AddCheckWarnings adds nothing about a header that cannot be
  // relied on.
  if (!Measured(entry, request.checkTail, fault, report, result)) Fail(result, fault);
  AddCheckWarnings(result);
  // Empty when there is a plan, else the reason the output was refused. WhatTrimWouldDo overwrites
  // it if the plan itself failed, so a text left here means that trim would fail.
  std::string failure = planned.reason;
  result.check.trim = WhatTrimWouldDo(entry, hasPlan ? &plan : nullptr, check.planFault, check.planned, failure);
  // Its action is trim's own plan: an image trim refuses would fail, however much it would save.
  if (!failure.empty() && result.action != Action::Failed) {
    result.action = Action::WouldFail;
    result.reason = failure;
  }
  if (m_options.datNames && hasPlan) result.output = plan.output;  // the name trim would give it
  return result;
}

ImageResult Worker::Restore(const InputEntry& entry) {
  ImageResult result = ResultFor(entry);
  RestoreRequest request;
  request.kind = entry.kind;
  request.input = entry.path;
  if (!OutputFor(entry, result, request.output)) return result;
  request.inPlace = m_options.inPlace;
  request.writeWhenFull = !m_options.outputDir.empty() && !m_options.inPlace;
  request.keepSameOutput = true;
  request.fill = m_options.fill;
  request.gbaSize = m_options.size;
  request.replaceExisting = m_options.force;
  request.clone = m_options.reflink;
  request.cancel = m_options.cancel;
  // The guard gets the request by reference, after the fill and size from the options are in it,
  // so anything it sets there takes precedence. It must also come before the folder is made.
  if (m_options.dat && !DatRestore(entry, request, result)) return result;
  if (!MakeOutputFolder(request.output, result)) return result;
  RestoreReport report;
  const Fault fault = m_restorer.Restore(request, report, m_options.dryRun);
  SetSize(result, fault.kind, report.length);
  // Set ahead of the fault check so that a failed restore keeps these facts too. A padded size of
  // 0 means none was reached, and then neither a size nor a guess is told.
  if (report.padded != 0) result.after = report.padded;
  if (report.guessed && report.padded != 0) result.note = kGbaGuess;
  if (report.written) result.cloned = report.cloned;
  if (fault.Failed()) return FailWrite(result, fault, request.output, request.inPlace);
  return RestoreDone(result, request, report);
}

// Sets the size, note and clone flag itself, although Restore has done so, because the archive's
// restore calls it without that step.
ImageResult& Worker::RestoreDone(ImageResult& result, const RestoreRequest& request,
                                 const RestoreReport& report) const {
  if (report.padded != 0) result.after = report.padded;
  if (report.guessed && report.padded != 0) result.note = kGbaGuess;
  if (report.written) result.cloned = report.cloned;
  if (report.upToDate) {
    result.action = Action::UpToDate;
    result.output = request.output;
    return result;
  }
  // Nothing was padded, so no fill was used and no guess about it is noted.
  if (report.padded == report.length) {
    result.action = Action::AlreadyFull;
    if (request.writeWhenFull) result.output = request.output;  // copied whole
    return result;
  }
  result.action = m_options.dryRun ? Action::WouldRestore : Action::Restored;
  result.output = request.output;
  // A trimmed image keeps no trace of its fill: without a DAT or --fill it is a guess.
  if (!m_options.dat && !m_options.fillGiven) {
    result.fillGuessed = true;
    // Replaces the size note set above; the combined text names both guesses.
    result.note = report.guessed ? kBothGuessed : kFillGuess;
  }
  // Appended, as the note may already tell of a guess: "G" and the folder's note "F" become "G;
  // F", and an empty note gets no separator.
  if (report.folderNotFlushed)
    result.note +=
        std::string(result.note.empty() ? "" : "; ") + WithReason(FOLDER_NOT_FLUSHED_NOTE, report.folderReason);
  return result;
}
